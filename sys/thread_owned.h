// One object of a type per thread, made on the thread's first call and
// destroyed when the thread ends. It stands in for a thread_local object
// with a destructor, which the C++ library of the Windows build (libstdc++
// on mingw-w64) destroys after it has already released the object's
// storage, when the thread that made it ends.
#pragma once

#include <pthread.h>

namespace torvane {

template <class T>
T& thread_owned() {
  // The object is kept in the key's own storage, which the threads library
  // hands to the destructor whatever became of the thread's other storage.
  static const pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, [](void* object) { delete static_cast<T*>(object); });
    return k;
  }();
  thread_local T* object = nullptr;  // a cache of the key's value
  if (object == nullptr) {
    object = new T();
    pthread_setspecific(key, object);
  }
  return *object;
}

}  // namespace torvane
