// Helpers of the facade's overloads.
#pragma once

#include <cstring>
#include <memory>

#include "nq_status.h"

namespace nq::facade {

// Runs query on the record p owns; an empty pointer is refused, not dereferenced.
template <class T, class Q>
int with_record(std::shared_ptr<T>& p, Q&& query) {
    return p ? query(p.get()) : NQ_ERR_ARGUMENT;
}

// The request fields of a paged list (program or waypoint store); the search
// text is cut to its field.
template <class Page>
void fill_page_request(Page* page, int page_num, int page_size, const char* vague_search) {
    page->page_num = page_num;
    page->page_size = page_size;
    const std::size_t n = vague_search ? strnlen(vague_search, sizeof page->vague_search - 1) : 0;
    std::memset(page->vague_search, 0, sizeof page->vague_search);
    if (n > 0) std::memcpy(page->vague_search, vague_search, n);
}

}  // namespace nq::facade
