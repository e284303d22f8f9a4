// Helpers of the facade's overloads.
#ifndef NQ_COMMANDS_FACADE_SUPPORT_H
#define NQ_COMMANDS_FACADE_SUPPORT_H

#include <cstddef>
#include <cstring>
#include <memory>

#include "common/status.h"
#include "nq_status.h"

namespace nq::facade {

// Runs query on the record p owns; an empty pointer is refused, not dereferenced.
template <class T, class Q>
Status with_record(std::shared_ptr<T>& p, Q&& query) {
    return p ? Status::reported(query(p.get())) : NQ_ERR_ARGUMENT;
}

// text cut to the field's room (N-1 characters), the rest of the field zero.
template <std::size_t N>
void cut_text(char (&field)[N], const char* text) {
    const std::size_t n = text ? strnlen(text, N - 1) : 0;
    std::memset(field, 0, N);
    if (n > 0) std::memcpy(field, text, n);
}

// The request fields of a paged list (program or waypoint store); the search
// text is cut to its field.
template <class Page>
void fill_page_request(Page* page, int page_num, int page_size, const char* vague_search) {
    page->page_num = page_num;
    page->page_size = page_size;
    cut_text(page->vague_search, vague_search);
}

}  // namespace nq::facade

#endif  // NQ_COMMANDS_FACADE_SUPPORT_H
