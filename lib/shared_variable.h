// Variables that an interrupt-time routine (the keyboard interrupt, the mouse
// event routine) writes and the main flow reads. Every access goes through a
// lock-free atomic access of the variable's own width: a store is one
// single-byte or aligned 32-bit store, and a read sees either the old or the
// new value, never part of each. No order between different variables is
// promised, and none is needed.
#pragma once
#include <atomic>
#include <type_traits>

template <typename T> inline void shared_store(T& variable, std::type_identity_t<T> value) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
}

template <typename T> inline T shared_load(T& variable) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(variable).load(std::memory_order_relaxed);
}
