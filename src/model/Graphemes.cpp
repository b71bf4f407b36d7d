/*
 * Counts and cuts text by grapheme clusters, with ICU finding the boundaries. Both functions get
 * the calling thread's iterator from `iteratorFor` and step through it from the start. When ICU
 * can't supply an iterator, they fall back to UTF-16 code units.
 */
#include "model/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <memory>

namespace tessera {
namespace {

// Break iterators are not thread-safe; each thread keeps its own.
icu::BreakIterator* iteratorFor(const QString& text, icu::UnicodeString& storage)
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    if (!iterator)
        return nullptr;
    // This form of `setTo` borrows the characters without copying them, so `text` and `storage`
    // must both outlive the iteration.
    storage.setTo(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    iterator->setText(storage);
    return iterator.get();
}

}

qsizetype Graphemes::count(const QString& text)
{
    icu::UnicodeString storage;
    icu::BreakIterator* iterator = iteratorFor(text, storage);
    if (!iterator)
        return text.size();
    qsizetype clusters = 0;
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        ++clusters;
    return clusters;
}

QString Graphemes::prefix(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    if (text.size() <= limit)
        return text; // every cluster holds at least one code unit
    icu::UnicodeString storage;
    icu::BreakIterator* iterator = iteratorFor(text, storage);
    if (!iterator)
        return text.left(limit);
    qsizetype clusters = 0;
    // `end` is a code unit offset. For "e", a combining acute accent and "x" with limit 1, the
    // first boundary is 2, so the accent stays with its letter.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        if (++clusters == limit)
            return text.left(end);
    return text;
}

}
