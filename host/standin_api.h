// Visibility of the stand-in host's C++ interface: the host is a shared library
// whose tests and programs reach its document model directly.
#pragma once

#if defined(_WIN32)
#if defined(OVX_BUILDING_STANDIN_HOST)
#define STANDIN_API __declspec(dllexport)
#else
#define STANDIN_API __declspec(dllimport)
#endif
#else
#define STANDIN_API __attribute__((visibility("default")))
#endif
