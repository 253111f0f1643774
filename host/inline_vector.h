// A short list of trivially copyable values that keeps up to N of them in
// place and only goes to the heap for more. A scene holds millions of faces of
// three or four corners; a heap block per corner list would cost more than the
// corners themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace standin {

template <typename T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");
    static_assert(N > 0 && N < std::numeric_limits<std::uint32_t>::max());

public:
    using value_type = T;
    using iterator = T *;
    using const_iterator = const T *;
    using size_type = std::size_t;

    InlineVector() = default;
    InlineVector(const InlineVector &other) { assign(other.begin(), other.end()); }
    InlineVector(InlineVector &&other) noexcept { Take(other); }
    InlineVector &operator=(const InlineVector &other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    InlineVector &operator=(InlineVector &&other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    InlineVector &operator=(const std::vector<T> &values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~InlineVector() { Release(); }

    T *data() { return OnHeap() ? store_.heap : store_.local; }
    const T *data() const { return OnHeap() ? store_.heap : store_.local; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T *begin() { return data(); }
    T *end() { return data() + size_; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + size_; }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }

    // Values past the old size are zero. Throws std::bad_alloc or
    // std::length_error as std::vector does.
    void resize(std::size_t count) {
        Reserve(count);
        if (count > size_) std::fill(data() + size_, data() + count, T{});
        size_ = static_cast<std::uint32_t>(count);
    }

    // [first, last) must not lie inside this list.
    template <typename It>
    void assign(It first, It last) {
        const std::size_t count = static_cast<std::size_t>(std::distance(first, last));
        Reserve(count);
        std::copy(first, last, data());
        size_ = static_cast<std::uint32_t>(count);
    }

    T *erase(T *at) { return erase(at, at + 1); }
    T *erase(T *first, T *last) {
        std::copy(last, end(), first);
        size_ -= static_cast<std::uint32_t>(last - first);
        return first;
    }

    friend bool operator==(const InlineVector &a, const InlineVector &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const InlineVector &a, const std::vector<T> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool OnHeap() const { return capacity_ > N; }

    // Makes room for `count` values, keeping the present ones.
    void Reserve(std::size_t count) {
        if (count <= capacity_) return;
        if (count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("list too long");
        T *const grown = new T[count];
        std::copy(begin(), end(), grown);
        Release();
        store_.heap = grown;
        capacity_ = static_cast<std::uint32_t>(count);
    }
    void Release() {
        if (OnHeap()) delete[] store_.heap;
        capacity_ = N;
    }
    // Moves `other`'s values here (this list holds no heap block) and leaves it empty.
    void Take(InlineVector &other) {
        std::memcpy(&store_, &other.store_, sizeof store_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = N;
    }

    union Store {
        T local[N];
        T *heap;
    } store_{};
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
};

}  // namespace standin
