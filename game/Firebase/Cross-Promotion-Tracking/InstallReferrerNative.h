#pragma once
// The phone's install-referrer object, reached through one small door so that the logger does
// not depend on how the phone's classes are called. The phone's class answers once with
// "<version>||<referrer address>" to the named receiver's method.
#include <functional>
#include <memory>
#include <string>

namespace XQ::InstallReferrerNative {

class Helper {
public:
    virtual ~Helper() = default;
    // Starts reading the referrer; the answer comes later through the answer function.
    virtual void StartConnection() = 0;
    virtual std::string GetReferrerUrl() = 0;
};

// Made with the receiver object's name, its callback method and the function the answer is
// handed to on the main thread. Throws when the phone's class cannot be made.
using Factory = std::function<std::shared_ptr<Helper>(const std::string& receiver, const std::string& method,
                                                      std::function<void(const std::string&)> answer)>;

std::shared_ptr<Helper> Create(const std::string& receiver, const std::string& method,
                               std::function<void(const std::string&)> answer);
// Null goes back to the default (also done by the engine reset).
void SetFactory(Factory factory);

}  // namespace XQ::InstallReferrerNative
