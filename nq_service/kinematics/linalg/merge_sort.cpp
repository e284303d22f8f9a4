// Stable float sort. Up to kBuffered values it is a top-down merge sort over
// one stack buffer; longer inputs are merged in place by rotations, so no
// size can overrun a buffer and nothing touches the heap.
#include <algorithm>

#include "nq_linalg.h"

namespace {

constexpr int kBuffered = 2048;

// Whether the right element goes first: ascending takes it only when
// strictly smaller, descending only when the left one is not >= it, so
// equal values keep their order either way.
bool right_first(float left, float right, bool descending) { return descending ? !(left >= right) : right < left; }

void merge_buffered(float* v, int n, int half, float* scratch, bool descending) {
    std::copy(v, v + n, scratch);
    int i = 0, j = half, out = 0;
    while (i < half && j < n) v[out++] = right_first(scratch[i], scratch[j], descending) ? scratch[j++] : scratch[i++];
    while (i < half) v[out++] = scratch[i++];
    while (j < n) v[out++] = scratch[j++];
}

void sort_buffered(float* v, int n, float* scratch, bool descending) {
    if (n <= 1) return;
    const int half = n / 2;
    sort_buffered(v, half, scratch, descending);
    sort_buffered(v + half, n - half, scratch, descending);
    merge_buffered(v, n, half, scratch, descending);
}

// In-place stable merge of [first, middle) and [middle, last).
void merge_in_place(float* first, float* middle, float* last, bool descending) {
    const auto len1 = middle - first, len2 = last - middle;
    if (len1 == 0 || len2 == 0) return;
    if (len1 + len2 == 2) {
        if (right_first(*first, *middle, descending)) std::iter_swap(first, middle);
        return;
    }
    float *cut1, *cut2;
    if (len1 > len2) {
        cut1 = first + len1 / 2;
        cut2 = std::lower_bound(middle, last, *cut1,
                                [descending](float x, float pivot) { return right_first(pivot, x, descending); });
    } else {
        cut2 = middle + len2 / 2;
        cut1 = std::upper_bound(first, middle, *cut2,
                                [descending](float pivot, float x) { return right_first(x, pivot, descending); });
    }
    float* new_middle = std::rotate(cut1, middle, cut2);
    merge_in_place(first, cut1, new_middle, descending);
    merge_in_place(new_middle, cut2, last, descending);
}

void sort_in_place(float* v, int n, bool descending) {
    if (n <= kBuffered) {
        float scratch[kBuffered];
        sort_buffered(v, n, scratch, descending);
        return;
    }
    const int half = n / 2;
    sort_in_place(v, half, descending);
    sort_in_place(v + half, n - half, descending);
    merge_in_place(v, v + half, v + n, descending);
}

}  // namespace

void merge_sort(int descending, float* values, int n) {
    if (values == nullptr || n <= 1) return;
    sort_in_place(values, n, descending != 0);
}
