#pragma once
// One reward per showing: the handler handed to the advertising SDK for one show runs its
// action the first time only, however often the SDK reports the reward.
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace XQ::Ads {

// Copies of the handler share the one flag.
template <class F>
auto OncePerShowing(F action) {
    auto done = std::make_shared<bool>(false);
    return [action = std::move(action), done](auto&&... args) {
        if (*done) return;
        *done = true;
        action(args...);
    };
}

// The reward amount as the log lines give it: whole amounts without decimals.
inline std::string RewardAmountText(double amount) {
    std::ostringstream out;
    out << amount;  // 10 -> "10", 2.5 -> "2.5"
    return out.str();
}

}  // namespace XQ::Ads
