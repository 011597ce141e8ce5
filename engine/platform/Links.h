#pragma once
// Opening links with the system: only web links (http, https) and the store's native links
// are opened; anything else is refused with a log. The system opener is started with an
// argument vector, never through a shell, and a failure to start it is reported.
//
//   if (!engine::Links::OpenURL("https://example.org/page")) { ... }
//   engine::Links::OpenStorePage(engine::Application::identifier());
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Links {
public:
    // True when the link was handed to the system opener.
    static bool OpenURL(std::string_view url);
    // Whether OpenURL would accept the link (web or store link, no spaces or control
    // characters, at most 2048 bytes).
    static bool IsAllowed(std::string_view url);

    // The store's web details address and native details link, each followed by an app id.
    // Content or the game sets them; the defaults are placeholders.
    static const std::string& storeWebAddress();
    static void set_storeWebAddress(std::string prefix);
    static const std::string& storeNativeAddress();
    static void set_storeNativeAddress(std::string prefix);
    static std::string StoreWebPage(std::string_view appId);
    static std::string StoreNativeLink(std::string_view appId);
    // Opens the native store link, falling back to the web page when that fails.
    static bool OpenStorePage(std::string_view appId);

    // Tests (and the phone build) replace the system opener: it gets the checked link and
    // answers whether it could open it.
    using Opener = std::function<bool(const std::string& url)>;
    static void SetOpener(Opener opener);
    static void Reset();
};

}  // namespace engine
