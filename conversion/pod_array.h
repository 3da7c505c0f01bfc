// A growable array of plain values kept in malloc'd memory. Growing goes through realloc, which
// for large blocks remaps pages instead of copying them, so a growing array never needs its old
// and new storage resident at once (std::vector would, for a moment, hold both).
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace vantrel {

template <typename T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodArray() = default;

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_.get()[i]; }
  const T& operator[](std::size_t i) const { return data_.get()[i]; }
  T& back() { return data_.get()[size_ - 1]; }

  /// Sets the size to |n| elements; new elements are uninitialised. Throws std::bad_alloc.
  void resize(std::size_t n) {
    if (n > capacity_) Reallocate(n);
    size_ = n;
  }

  /// Sets the size to |n| elements, all zero, reusing no earlier content. Throws std::bad_alloc.
  void assign_zeros(std::size_t n) {
    // calloc of a large block maps fresh zero pages that cost no memory until written.
    T* fresh = static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)));
    if (!fresh) throw std::bad_alloc();
    data_.reset(fresh);
    size_ = capacity_ = n;
  }

  void push_back(const T& value) {
    if (size_ == capacity_) Reallocate(capacity_ < 16 ? 16 : capacity_ + capacity_ / 2);
    data_.get()[size_++] = value;
  }

  void insert(std::size_t at, const T& value) {
    push_back(value);
    T* p = data_.get();
    std::memmove(p + at + 1, p + at, (size_ - 1 - at) * sizeof(T));
    p[at] = value;
  }

  void clear() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };

  void Reallocate(std::size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* grown = std::realloc(data_.get(), (capacity ? capacity : 1) * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_.release();
    data_.reset(static_cast<T*>(grown));
    capacity_ = capacity;
  }

  std::unique_ptr<T, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vantrel
