#pragma once

namespace tessera {

// The updater's own failure kinds, in the order the controller knows them.
enum class UpdateError {
    network,
    invalidFeed,
    invalidPackage,
    installation,
};

}
