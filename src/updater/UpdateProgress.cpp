/*
 * Judges a download by its byte counts, testing the limit first, so an oversized count cancels
 * even without a known total.
 */
#include "updater/UpdateProgress.h"

#include "updater/UpdateRelease.h"

namespace tessera {

UpdateProgress UpdateProgress::of(qint64 received, qint64 total)
{
    if (received > UpdateRelease::kLargestImage || total > UpdateRelease::kLargestImage)
        return {Action::cancel, 0};
    if (total <= 0)
        return {Action::none, 0};
    return {Action::report, double(received) / double(total)};
}

}
