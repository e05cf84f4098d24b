// Variables that an interrupt-time routine (the keyboard interrupt, the mouse
// event routine) writes and the main flow reads. Every access goes through a
// lock-free atomic access of the variable's own width: a store is one
// single-byte or aligned 32-bit store, and a read sees either the old or the
// new value, never part of each. No order between different variables is
// promised, and none is needed.
#pragma once
#include <atomic>
#include <type_traits>

#if defined(__cpp_lib_atomic_ref)

template <typename T> inline void shared_store(T& variable, std::type_identity_t<T> value) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
}

template <typename T> inline T shared_load(T& variable) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(variable).load(std::memory_order_relaxed);
}

#else

// The C++ library of the browser build has no atomic_ref yet; the compiler's
// own atomic operations are what atomic_ref is made of.
template <typename T> inline void shared_store(T& variable, std::type_identity_t<T> value) {
    static_assert(__atomic_always_lock_free(sizeof(T), 0));
    __atomic_store_n(&variable, value, __ATOMIC_RELAXED);
}

template <typename T> inline T shared_load(T& variable) {
    static_assert(__atomic_always_lock_free(sizeof(T), 0));
    return __atomic_load_n(&variable, __ATOMIC_RELAXED);
}

#endif
