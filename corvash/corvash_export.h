#pragma once
// Marks the functions the Corvash shared library exports; everything else stays hidden.

#ifndef CORVASH_API
#if defined(CORVASH_BUILDING)
#define CORVASH_API __attribute__((visibility("default")))
#else
#define CORVASH_API
#endif
#endif
