// Makes one chosen allocation of the program fail, so that a test can walk an
// operation through every allocation it makes. A test program gets it through
// ovx_fail_allocations (tests/CMakeLists.txt), which compiles it in and links
// the program with --wrap for malloc, calloc and realloc: it replaces the
// program's operator new and catches the C allocation calls of the code linked
// statically into the program. Shared libraries' own malloc calls are not reached.
#pragma once

namespace testing_support {

// Lets `allowed` more allocations succeed and fails the one after; then all
// succeed again. Negative: no allocation fails.
void FailAllocationAfter(long allowed);

// Ends the limit; true when it made an allocation fail since it was set.
bool EndAllocationLimit();

}  // namespace testing_support
