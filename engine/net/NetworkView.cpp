/*
 * Steps through received values and passes remote calls to their handlers; reads past the end
 * return a static null, so the reference stays valid.
 */
#include "engine/net/NetworkView.h"

namespace engine::net {

const NetValue& StreamReader::Next() {
    static const NetValue null;
    return next_ < values_.size() ? values_[next_++] : null;
}

const NetValue& NetworkStream::ReceiveNext() {
    static const NetValue null;
    if (!in_ || next_ >= in_->size()) {
        ok_ = false;
        return null;
    }
    return (*in_)[next_++];
}

bool NetworkView::Invoke(const RpcCall& call) const {
    auto it = rpc_methods.find(call.method);
    // A name registered with an empty function falls through to on_any_rpc instead of throwing.
    if (it != rpc_methods.end() && it->second) {
        it->second(call);
        return true;
    }
    if (on_any_rpc) {
        on_any_rpc(call);
        return true;
    }
    return false;
}

}  // namespace engine::net
