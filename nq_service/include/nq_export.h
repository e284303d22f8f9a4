// Export markers of libNQ_Service: every plain function and global of the
// interface is C-linked and visible; everything else is hidden by the build.
#ifndef NQ_EXPORT_H
#define NQ_EXPORT_H

#define NQ_VISIBLE __attribute__((visibility("default")))

#ifdef __cplusplus
#define NQ_API extern "C" NQ_VISIBLE
#define NQ_BEGIN_C extern "C" {
#define NQ_END_C }
#else
#define NQ_API extern NQ_VISIBLE
#define NQ_BEGIN_C
#define NQ_END_C
#endif

#endif  // NQ_EXPORT_H
