#pragma once
// Calls into the phone's Java classes by class and method name. Every call goes through a
// registry of our own: a class is either registered in code (`RegisterClass`) or described in
// the bridge's settings file (content/platform/JavaBridge.json), which answers it on the
// desktop, so the calling code is the same as on the phone:
//
//   engine::JavaObject helper("com.example.Helper", {engine::JavaBridge::CurrentActivity(), "Receiver",
//   "OnDone"}); helper.Call("start");                                   // no result std::string url =
//   helper.Call<std::string>("getUrl");   // a text result
//
// A class or method the registry does not know, a wrong argument count or a result of
// another type throws JavaException with the reason. Java code answers back with a text
// message to a named receiver and method (`JavaMessages`), delivered on the main thread.
//
// Settings file: {"classes": {"<class>": {"constructorArgs": N, "methods": {"<method>": {
//     "args": N, "returns": <value or null>,
//     "send": {"objectFromArg": i, "methodFromArg": j, "text": "..."}}}}}}
// `send` posts `text` to the receiver named by constructor arguments i and j.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class JavaObject;

// A value crossing the bridge: nothing (null), a flag, a whole number, a number, a text, an object.
using JavaValue =
    std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<JavaObject>>;

class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One live object of a registered class: answers its methods.
class JavaInstance {
public:
    virtual ~JavaInstance() = default;
    // Throws JavaException for a method it does not have.
    virtual JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) = 0;
};

using JavaConstructor = std::function<std::unique_ptr<JavaInstance>(const std::vector<JavaValue>& args)>;

class JavaObject {
public:
    // Makes an object of a registered class; throws JavaException when there is none.
    JavaObject(std::string className, std::vector<JavaValue> args = {});
    const std::string& className() const { return className_; }

    void Call(const std::string& method, std::vector<JavaValue> args = {});
    // R is bool, int64_t, double, std::string (a null text reads as empty) or
    // std::shared_ptr<JavaObject> (null allowed).
    template <class R>
    R Call(const std::string& method, std::vector<JavaValue> args = {});

private:
    JavaValue Invoke(const std::string& method, std::vector<JavaValue> args);
    static void CheckType(const JavaValue& v, std::size_t want, const std::string& what);
    std::string className_;
    std::shared_ptr<JavaInstance> instance_;
};

template <class R>
R JavaObject::Call(const std::string& method, std::vector<JavaValue> args) {
    JavaValue v = Invoke(method, std::move(args));
    if constexpr (std::is_same_v<R, std::string>) {
        if (std::holds_alternative<std::monostate>(v)) return {};
    } else if constexpr (std::is_same_v<R, std::shared_ptr<JavaObject>>) {
        if (std::holds_alternative<std::monostate>(v)) return nullptr;
    }
    constexpr std::size_t want = std::is_same_v<R, bool>          ? 1
                                 : std::is_same_v<R, int64_t>     ? 2
                                 : std::is_same_v<R, double>      ? 3
                                 : std::is_same_v<R, std::string> ? 4
                                                                  : 5;
    CheckType(v, want, className_ + "." + method);
    return std::get<R>(v);
}

class JavaBridge {
public:
    // Code-registered classes win over the settings file's.
    static void RegisterClass(std::string className, JavaConstructor constructor);
    static bool HasClass(std::string_view className);
    // The phone's current activity (on the desktop a stand-in object of class
    // "android.app.Activity" with no methods).
    static std::shared_ptr<JavaObject> CurrentActivity();
    // Reads the settings file (done on first use; again after Reset).
    static void LoadSettings(std::string_view resourcePath = "platform/JavaBridge.json");
    // Replaces the settings' classes with those of a settings text; a malformed class is left
    // out with an error naming `source` and the reason. Answers how many classes were taken.
    static int ApplySettings(std::string_view text, std::string_view source);
    static void Reset();
};

// Text messages from Java code to a named receiver's method, delivered on the main thread.
class JavaMessages {
public:
    using Handler = std::function<void(const std::string& text)>;
    // Answers an id for Unlisten. A later listener of the same receiver and method replaces
    // an earlier one.
    static int Listen(std::string receiver, std::string method, Handler handler);
    static void Unlisten(int id);
    // From any thread: delivered at the next frame; a message nobody listens to is logged.
    static void Send(std::string receiver, std::string method, std::string text);
};

}  // namespace engine
