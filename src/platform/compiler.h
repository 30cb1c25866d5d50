// Compiler attributes that differ between the targets.
#pragma once

/// Has the compiler check a printf format. MinGW's "printf" would mean Microsoft's dialect, which we do not use.
#ifdef __clang__
#define VELUNDA_PRINTF(format_index, first_index) __attribute__((format(printf, format_index, first_index)))
#else
#define VELUNDA_PRINTF(format_index, first_index) __attribute__((format(gnu_printf, format_index, first_index)))
#endif

/// Inlines a function into every caller, for the few whose call costs more than their work in a per-packet loop.
#define VELUNDA_INLINE inline __attribute__((always_inline))
