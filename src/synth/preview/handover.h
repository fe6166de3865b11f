#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace ondulo {

/// Hands immutable descriptions from one publishing thread (the window's) to one reading
/// thread (the audio thread) without a lock. The reader never waits, allocates or frees: it
/// marks what it reads in one of its `Slots` hold slots (hazard pointers), and the publisher
/// frees a description only once it is neither the newest nor held.
///
/// The publisher scans the slots upward, one at a time, while the reader may move a
/// description between them; so a description is only ever moved to a higher slot, held there
/// before the lower one lets go of it. A scan then cannot miss it: it either reads the lower
/// slot before the release, or the higher one after the hold.
template <typename T, std::size_t Slots = 2> class Handover {
public:
    Handover() = default;
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // The publisher's side.

    /// Makes `next` the newest description, then frees those the reader has let go of.
    void publish(std::unique_ptr<const T> next) {
        // Kept before it is shown: were the keeping to fail, the reader would hold a
        // description nobody owns.
        const T* shown = next.get();
        owned_.push_back(std::move(next));
        newest_.store(shown);
        reclaim();
    }
    /// Frees every description but the newest that no slot holds.
    void reclaim() {
        reclaim([](std::size_t) {});
    }
    /// `reclaim`, calling `afterSlot(k)` once slot k has been read: for tests that force the
    /// reader's moves into the middle of a scan.
    template <typename AfterSlot> void reclaim(AfterSlot&& afterSlot) {
        std::array<const T*, Slots> held{};
        for (std::size_t k = 0; k < Slots; ++k) {
            held[k] = held_[k].load();
            afterSlot(k);
        }
        const T* newest = newest_.load();
        std::erase_if(owned_, [&](const std::unique_ptr<const T>& d) {
            return d.get() != newest && std::find(held.begin(), held.end(), d.get()) == held.end();
        });
    }
    /// How many descriptions are kept (the newest and the held).
    std::size_t kept() const { return owned_.size(); }

    // The reader's side.

    /// The newest description, now held in `slot` until the slot holds another or is let go;
    /// nothing before the first publish.
    const T* acquire(std::size_t slot) {
        for (;;) {
            const T* newest = newest_.load();
            held_[slot].store(newest);
            // Held before the publisher could have freed it: it is still the newest.
            if (newest_.load() == newest)
                return newest;
        }
    }
    /// Holds `description`, which a lower slot already holds, in `slot` as well.
    void hold(std::size_t slot, const T* description) { held_[slot].store(description); }
    /// Lets go of what `slot` holds.
    void release(std::size_t slot) { held_[slot].store(nullptr); }

private:
    std::atomic<const T*> newest_{nullptr};
    std::array<std::atomic<const T*>, Slots> held_{};
    std::vector<std::unique_ptr<const T>> owned_; ///< the publisher's only
};

} // namespace ondulo
