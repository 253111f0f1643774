// Makes one chosen allocation of the program fail, so that a test can walk an
// operation through every allocation it makes. A test program gets it through
// ovx_fail_allocations (tests/CMakeLists.txt), which compiles it in and links
// the program with --wrap for malloc, calloc and realloc: it replaces the
// program's operator new and catches the C allocation calls of the code linked
// statically into the program. Shared libraries' own malloc calls are not reached.
#pragma once

namespace testing_support {

// What the refused allocation does in operator new; malloc and nothrow new
// return null whatever is chosen.
enum class AllocationFailure {
    kOutOfMemory,  // throws std::bad_alloc
    kLengthError,  // throws std::length_error, as a size beyond a container's reach does
    kForeign,      // throws ForeignAllocationError, which derives from nothing standard
};
struct ForeignAllocationError {};

// Lets `allowed` more allocations succeed and fails the one after as `how`
// says; then all succeed again. Negative: no allocation fails.
void FailAllocationAfter(long allowed, AllocationFailure how = AllocationFailure::kOutOfMemory);

// Ends the limit; true when it made an allocation fail since it was set.
bool EndAllocationLimit();

}  // namespace testing_support
