#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace ondulo {

/// A bounded queue from one producing thread to one consuming thread that neither ever waits
/// on: `push` fails when full, `front` finds nothing when empty. The items live in the queue's
/// own array, so neither side allocates.
template <typename T, std::size_t Capacity> class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // The producer's side.

    /// Adds `item` at the back; false, changing nothing, when the queue is full.
    bool push(const T& item) {
        const std::size_t back = back_.load(std::memory_order_relaxed);
        if (back - front_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[back % Capacity] = item;
        back_.store(back + 1, std::memory_order_release);
        return true;
    }

    // The consumer's side.

    /// The item at the front, which stays there until `pop`; nothing when the queue is empty.
    const T* front() const {
        const std::size_t front = front_.load(std::memory_order_relaxed);
        if (back_.load(std::memory_order_acquire) == front)
            return nullptr;
        return &items_[front % Capacity];
    }
    /// Removes the item at the front, which there must be.
    void pop() {
        front_.store(front_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    /// The front item, removed; nothing when the queue is empty.
    std::optional<T> take() {
        const T* item = front();
        if (item == nullptr)
            return std::nullopt;
        T taken = *item;
        pop();
        return taken;
    }

    // Either side.

    /// Whether anything waits in the queue (a moment's view from the other side).
    bool empty() const {
        return back_.load(std::memory_order_acquire) == front_.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> items_{};
    alignas(64) std::atomic<std::size_t> front_{0};
    alignas(64) std::atomic<std::size_t> back_{0};
};

} // namespace ondulo
