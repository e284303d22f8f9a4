// Helpers of the facade's overloads.
#pragma once

#include <memory>

#include "nq_status.h"

namespace nq::facade {

// Runs query on the record p owns; an empty pointer is refused, not dereferenced.
template <class T, class Q>
int with_record(std::shared_ptr<T>& p, Q&& query) {
    return p ? query(p.get()) : NQ_ERR_ARGUMENT;
}

}  // namespace nq::facade
