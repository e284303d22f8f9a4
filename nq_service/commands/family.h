// Shorthands the command families are written in: every exported command is a
// row of these calls.
#ifndef NQ_COMMANDS_FAMILY_H
#define NQ_COMMANDS_FAMILY_H

#include <algorithm>
#include <cstddef>
#include <utility>

#include "commands/dispatch.h"
#include "commands/waits.h"

namespace nq::cmd {

// Dispatcher of a query (send-and-wait only): 18, 19 for a null pointer, then f.
template <class F, class... P>
Status ask(int sock, F&& f, const P*... required) {
    return dispatch(Guards{}, sock, need(required...), std::forward<F>(f));
}

// Dispatcher of a command with both forms.
template <class B, class N>
Status either(int sock, bool block, B&& blocking, N&& sending, const Guards& g = {}, Status pointers = NQ_OK) {
    return dispatch(g, sock, pointers, block, std::forward<B>(blocking), std::forward<N>(sending));
}

// Send-and-wait query that writes through out...: 19 for a null one, before
// anything is sent.
template <class P, class B, class Use, class... Out>
Status query_into(int sock, Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], B&& request, Use&& use, Take take,
                  Out*... out) {
    if (Status st = need(out...)) return st;
    return query(sock, slots, std::forward<B>(request), std::forward<Use>(use), take);
}

// Copies the connection's joints of a per-joint payload into out.
template <class T>
auto joints_into(T* out) {
    return [out](const auto& values, const Conn& c) { std::copy_n(values, c.joints, out); };
}

// Copies a whole payload into *out.
template <class T>
auto whole_into(T* out) {
    return [out](const T& value, const Conn&) { *out = value; };
}

// Query of a per-joint payload.
template <class T, std::size_t N>
Status joint_query(int sock, Reply_Slot_Of<T[N]> (&slots)[NQ_MAX_CONNECTIONS], const char* word, T* out) {
    return query_into(sock, slots, Request(word), joints_into(out), Take::consume, out);
}

// Query of one whole payload.
template <class T>
Status whole_query(int sock, Reply_Slot_Of<T> (&slots)[NQ_MAX_CONNECTIONS], const char* word, T* out,
                   Take take = Take::consume) {
    return query_into(sock, slots, Request(word), whole_into(out), take, out);
}

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_FAMILY_H
