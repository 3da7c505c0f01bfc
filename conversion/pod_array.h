// A growable array of plain values. Large arrays live in their own memory mapping, which grows
// with mremap: the pages move without being copied, so a growing array never needs its old and
// new storage at once (std::vector, and realloc of heap memory, would copy and hold both).
//
// Large arrays also ask the kernel for transparent huge pages. Measured on a 1 GiB drawing,
// reading it into ordinary 4 KiB pages and scanning it once took 5.0 s, and 0.9 to 1.7 s in huge
// pages: walking a gigabyte in small pages costs a page-table miss every 4 KiB.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// AddressSanitizer watches heap blocks only; under it every array stays on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_HEAP_ONLY 1
#endif
#endif

namespace vantrel {

template <typename T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodArray() = default;
  ~PodArray() { Release(); }
  PodArray(PodArray&& other) noexcept { *this = std::move(other); }
  PodArray& operator=(PodArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
  }
  PodArray(const PodArray&) = delete;
  PodArray& operator=(const PodArray&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  /// Sets the size to |n| elements; new elements are uninitialised. Throws std::bad_alloc.
  void resize(std::size_t n) {
    if (n > capacity_) Grow(n);
    size_ = n;
  }

  /// Sets the size to |n| elements, all zero, dropping the old content. Throws std::bad_alloc.
  void assign_zeros(std::size_t n) {
    Release();
    Grow(n);
    if (!mapped_) std::memset(data_, 0, n * sizeof(T));  // a new mapping is zero already
    size_ = n;
  }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(capacity_ < 16 ? 16 : capacity_ + capacity_ / 2);
    data_[size_++] = value;
  }

  void insert(std::size_t at, const T& value) {
    push_back(value);
    std::memmove(data_ + at + 1, data_ + at, (size_ - 1 - at) * sizeof(T));
    data_[at] = value;
  }

  void clear() { Release(); }

 private:
#if defined(VANTREL_HEAP_ONLY)
  static constexpr std::size_t kMapFrom = SIZE_MAX;
#else
  static constexpr std::size_t kMapFrom = std::size_t{1} << 20;  // bytes
#endif
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  void Grow(std::size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(T) - kHugePage) throw std::bad_alloc();
    std::size_t bytes = capacity * sizeof(T);
    if (bytes < kMapFrom) {
      void* grown = mapped_ ? nullptr : std::realloc(data_, bytes ? bytes : 1);
      if (!grown) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = capacity;
      return;
    }
    bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* grown;
    if (mapped_) {
      grown = ::mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE);
    } else {
      grown = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      // Only a hint: where the kernel declines, the array works the same in small pages.
      if (grown != MAP_FAILED) ::madvise(grown, bytes, MADV_HUGEPAGE);
      if (grown != MAP_FAILED && data_) std::memcpy(grown, data_, size_ * sizeof(T));
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    if (!mapped_) std::free(data_);
    data_ = static_cast<T*>(grown);
    capacity_ = bytes / sizeof(T);
    mapped_ = true;
  }

  void Release() noexcept {
    if (mapped_) {
      ::munmap(data_, capacity_ * sizeof(T));
    } else {
      std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // elements
  bool mapped_ = false;
};

}  // namespace vantrel
