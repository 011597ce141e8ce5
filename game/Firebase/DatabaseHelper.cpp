/*
 * Runs one-shot reads along a common route: an empty location or a missing connection is refused
 * first, then the request goes to the client in the slot, and its completion, which may come on a
 * worker thread, posts the outcome to the main thread. Writes share the client, but they neither
 * ask for connectivity nor move their completion to another thread. The client and the
 * connectivity test sit in replaceable slots that the engine reset empties; the default client is
 * built again on the next request.
 */
#include "game/Firebase/DatabaseHelper.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/DatabaseReference.h"
#include "engine/core/PlayerLoop.h"
#include "game/Common/Util/InternetChecker.h"

namespace XQ::Firebase {

using engine::backend::DataSnapshot;
using engine::backend::DatabaseEvent;
using engine::backend::Deliver;
using engine::backend::Done;
using engine::backend::TaskResult;

Common::DebugLogger DatabaseHelper::DebugLogger("[XQ][Firebase][DatabaseHelper] :",
                                                Common::DebugLogger::LoggingLevel::Full, true);

namespace {

// The game's backend database. Listener handles are kept for the run (nothing removes them).
class BackendClient : public DatabaseHelper::Client {
public:
    // Completion is requested on a worker thread, which is why the read methods below post their
    // answers instead of calling back in place.
    void GetValue(const std::string& location, engine::backend::TaskCallback<DataSnapshot> done) override {
        Ref(location).GetValue(std::move(done), Deliver::WorkerThread);
    }
    void SetValue(const std::string& location, nlohmann::json value,
                  engine::backend::TaskCallback<Done> done) override {
        Ref(location).SetValue(std::move(value), std::move(done), Deliver::WorkerThread);
    }
    void ListenValue(const std::string& location, engine::backend::DatabaseListener listener) override {
        // The listener is registered before the lock is taken, so the mutex guards only the list
        // and is not held during the call into the backend.
        auto handle = Ref(location).ListenValue(std::move(listener));
        std::lock_guard lock(mutex_);
        listeners_.push_back(std::move(handle));
    }

private:
    static engine::backend::DatabaseReference Ref(const std::string& location) {
        return engine::backend::Backend::DefaultInstance().database().RootReference().Child(location);
    }
    std::mutex mutex_;
    std::vector<engine::backend::ListenerHandle> listeners_;
};

// Empty means that the internet checker decides. This slot registers no reset hook of its own; the
// one in ClientSlot clears both through ResetStatics.
std::function<bool()>& ConnectivitySlot() {
    static std::function<bool()> connected;
    return connected;
}

// A function-local static exists from its first use, even when that comes from another file's
// static initialiser. The hook is registered once, however often the slot is read.
std::shared_ptr<DatabaseHelper::Client>& ClientSlot() {
    static std::shared_ptr<DatabaseHelper::Client> client;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { DatabaseHelper::ResetStatics(); });
        return true;
    }();
    (void)hooked;
    return client;
}
// Touches the slot at program start, so the hook is in place even in a run that sets only the
// connectivity test and makes no request.
const bool resetHooked = (ClientSlot(), true);

// Builds the backend client on first need, and again after SetClient(nullptr) or a reset has
// emptied the slot. The slot has no lock, so calls that may create or replace the client must not
// overlap.
DatabaseHelper::Client& Db() {
    auto& slot = ClientSlot();
    if (!slot) slot = std::make_shared<BackendClient>();
    return *slot;
}

// A stored 0, false or empty text still counts as a value; only a missing node or a JSON null does
// not.
bool HasValue(const DataSnapshot& s) {
    return s.exists() && !s.value().is_null();
}

}  // namespace

void DatabaseHelper::SetClient(std::shared_ptr<Client> client) {
    ClientSlot() = std::move(client);
}

void DatabaseHelper::SetConnectivity(std::function<bool()> isConnected) {
    ConnectivitySlot() = std::move(isConnected);
}

// The test runs anew for each request, and its answer is not kept here.
bool DatabaseHelper::Connected() {
    return ConnectivitySlot() ? ConnectivitySlot()() : Common::InternetChecker::IsConnected();
}

void DatabaseHelper::ResetStatics() {
    ClientSlot().reset();
    ConnectivitySlot() = nullptr;
}

// An empty callback is dropped here, so callers need no test of their own. Completions pass a
// copy, because what their lambdas capture is const.
void DatabaseHelper::Post(VoidCallback callback) {
    if (!callback) return;
    engine::MainThread::Post([callback = std::move(callback)] { callback.Invoke(); });
}

// Tries integer, boolean, float and text in turn, and writes out only on success; objects, arrays
// and null are refused. Integers are compared at 64 bits before narrowing, so 2147483648 is
// refused rather than wrapped to a negative number.
bool DatabaseHelper::ToInt32(const nlohmann::json& value, int& out) {
    double d = 0.0;
    if (value.is_number_integer()) {
        // Unsigned values are read as such because those above the signed 64-bit maximum would not
        // survive the signed read below. Only the upper bound needs a test here.
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            out = static_cast<int>(u);
            return true;
        }
        const auto i = value.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_number_float()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        // A numeric text converts; anything else does not.
        const std::string& s = value.get_ref<const std::string&>();
        const char* end = s.data() + s.size();
        // The whole text must be consumed: "12.5" gives 12.5, "12px" leaves p short of the end,
        // and " 12" fails at its leading space. The parse does not depend on the phone's locale.
        auto [p, ec] = std::from_chars(s.data(), end, d);
        if (ec != std::errc() || p != end || s.empty()) return false;
    } else {
        return false;
    }
    // The text parse also accepts "inf" and "nan". NaN would pass the range test below, since both
    // of its comparisons are false for NaN.
    if (!std::isfinite(d)) return false;
    const double r = std::nearbyint(d);  // the default rounding: halves to even
    // Tested after rounding: 2147483647.4 becomes 2147483647 and passes, while 2147483647.5 goes
    // to the even 2147483648 and is refused.
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int>(r);
    return true;
}

// In a one-shot check a missing node is a successful answer of false, whereas onFailed means that
// the question could not be put or completed.
void DatabaseHelper::CheckIfReferenceExists(const std::string& location, BooleanCallback onSuccess,
                                            VoidCallback onFailed, bool subscribeToValueChanges) {
    if (location.empty()) {
        DebugLogger.LogError(":CheckIfReferenceExists : Location must not be null or empty.");
        return Post(std::move(onFailed));
    }
    DebugLogger.Log(":CheckIfReferenceExists : Checking for internet connection...");
    if (!Connected()) {
        DebugLogger.LogError(":CheckIfReferenceExists : No internet connection available, Invoking onFailed...");
        return Post(std::move(onFailed));
    }
    if (subscribeToValueChanges) {
        DebugLogger.Log(":CheckIfReferenceExists : subscribing to changes at location " + location + "...");
        // Notices arrive on the main thread, so they are answered in place, once per notice.
        // onFailed is not captured: after subscribing, a database error is reported as false.
        Db().ListenValue(location, [location, onSuccess](const DatabaseEvent& e) {
            if (e.error) {
                DebugLogger.LogError(":CheckIfReferenceExists : Encountered a Database error. Error message= " +
                                     e.error->message + ", location: " + location + ".");
                onSuccess.Invoke(false);
                return;
            }
            DebugLogger.Log(":CheckIfReferenceExists : new value");
            onSuccess.Invoke(HasValue(e.snapshot));
        });
        return;
    }
    DebugLogger.Log(":CheckIfReferenceExists : Calling GetValueAsync at location " + location + "...");
    Db().GetValue(location, [location, onSuccess, onFailed](const TaskResult<DataSnapshot>& r) {
        if (r.faulted()) {
            DebugLogger.LogError(":CheckIfReferenceExists : Request is faulted, location: " + location + ", error $" +
                                 r.error);
            return Post(onFailed);
        }
        if (r.cancelled()) {
            DebugLogger.LogError(":CheckIfReferenceExists : Request was canceled, location: " + location + ".");
            return Post(onFailed);
        }
        DebugLogger.Log(":CheckIfReferenceExists : Request completed, location: " + location + ".");
        // Only the bool travels to the main thread, so the posted task does not depend on the
        // result, which is passed by reference for this call.
        const bool exists = r.value.exists();
        if (onSuccess) engine::MainThread::Post([onSuccess, exists] { onSuccess.Invoke(exists); });
    });
}

// A missing or null node answers onFailed, so that is where a caller with a default applies it. A
// stored text "5" gives 5, while "five" gives onFailed.
void DatabaseHelper::GetInt(const std::string& location, IntegerCallback onSuccess, VoidCallback onFailed) {
    if (location.empty()) {
        DebugLogger.LogError(":GetInt : Location must not be null or empty.");
        return Post(std::move(onFailed));
    }
    DebugLogger.Log(":GetInt : Checking for internet connection...");
    if (!Connected()) {
        DebugLogger.LogError(":GetInt : No internet connection available, Invoking onFailed...");
        return Post(std::move(onFailed));
    }
    DebugLogger.Log(":GetInt : Calling GetValueAsync at location " + location + "...");
    Db().GetValue(location, [location, onSuccess, onFailed](const TaskResult<DataSnapshot>& r) {
        if (r.faulted()) {
            DebugLogger.LogError(":GetInt : Request is faulted, location: " + location + ", error $" + r.error);
            return Post(onFailed);
        }
        if (r.cancelled()) {
            DebugLogger.LogError(":GetInt : Request was canceled, location: " + location + ".");
            return Post(onFailed);
        }
        if (!HasValue(r.value)) {
            DebugLogger.Log(":GetInt : Request completed, but the result doesn't exist or its value is null, location: " +
                            location + ".");
            return Post(onFailed);
        }
        DebugLogger.Log(":GetInt : Request completed, location: " + location + ".");
        // The conversion happens on the completing thread, and just the finished integer is
        // posted.
        int value = 0;
        if (!ToInt32(r.value.value(), value)) {
            // A caller waiting for an answer gets one: the failure, not silence.
            DebugLogger.LogError(":GetInt : The value at " + location + " is not a 32-bit integer: " +
                                 r.value.rawJson());
            return Post(onFailed);
        }
        if (onSuccess) engine::MainThread::Post([onSuccess, value] { onSuccess.Invoke(value); });
    });
}

void DatabaseHelper::SetValue(const std::string& location, nlohmann::json value, VoidCallback onSuccess,
                              VoidCallback onFailed) {
    if (location.empty()) return Post(std::move(onFailed));  // the root is never written here
    // No connectivity test comes first; what an offline write does is up to the client. The
    // refusal above goes through the main thread, unlike the answers below.
    Db().SetValue(location, std::move(value), [location, onSuccess, onFailed](const TaskResult<Done>& r) {
        if (r.faulted()) {
            // The log tag is SetIntValue whatever the value's type, so that is the text to search
            // the log for.
            DebugLogger.LogError(":SetIntValue : Request is faulted, location: " + location + ", error $" + r.error);
            onFailed.Invoke();
            return;
        }
        if (r.cancelled()) {
            DebugLogger.LogError(":SetIntValue : Request was canceled, location: " + location + ".");
            onFailed.Invoke();
            return;
        }
        DebugLogger.Log(":SetIntValue : Request completed, location: " + location + ".");
        onSuccess.Invoke();
    });
}

// The part of GetDataFromLocation that does not depend on the record type. The template supplies
// onNoData and onData, which know the type; onData returns false when the JSON does not fit.
void DatabaseHelper::GetData(const std::string& location, std::function<void()> onNoData, JsonSink onData,
                             VoidCallback onFailed, bool subscribeToValueChanges) {
    if (location.empty()) {
        DebugLogger.LogError(":GetDataFromLocation : Location can not be null or empty.");
        return Post(std::move(onFailed));
    }
    DebugLogger.Log(":GetDataFromLocation : Checking for internet connection.");
    if (!Connected()) {
        DebugLogger.LogError(":GetDataFromLocation : No internet connection available, Invoking onFailed...");
        return Post(std::move(onFailed));
    }
    // On the main thread: the record is read there, and JSON that does not fit it answers
    // onFailed rather than escaping as an exception.
    auto deliver = [onNoData, onData, onFailed](std::shared_ptr<const nlohmann::json> json) {
        // The shared pointer keeps the JSON alive until the task runs and spares copying it along
        // with the task. A null pointer means that the node holds no data, which is a normal
        // answer and not a failure.
        engine::MainThread::Post([onNoData, onData, onFailed, json] {
            if (!json) return onNoData();
            if (!onData(json.get())) onFailed.Invoke();
        });
    };
    if (subscribeToValueChanges) {
        DebugLogger.Log(":GetDataFromLocation : Subscribing to value changes at DB location: " + location + ".");
        // Runs for each notice, so one subscription can deliver a record, then null once the node
        // is removed, then a record again.
        Db().ListenValue(location, [location, onFailed, deliver](const DatabaseEvent& e) {
            if (e.error) {
                DebugLogger.Log(":GetDataFromLocation : Encountered a Database error. Error message= " +
                                e.error->message + ", location: " + location + ".");
                return Post(onFailed);
            }
            if (!HasValue(e.snapshot)) {
                DebugLogger.Log(":GetDataFromLocation : No data found at location: " + location + ".");
                return deliver(nullptr);
            }
            DebugLogger.Log(":GetDataFromLocation : Received a data change at path: " + location + ".");
            // The JSON is copied because the event is only lent for this notice, while the record
            // is read later in the posted task.
            deliver(std::make_shared<const nlohmann::json>(e.snapshot.value()));
        });
        return;
    }
    DebugLogger.Log(":GetDataFromLocation : Sending a Get request for data at location: " + location + ".");
    // One request ends in one of three ways: onFailed, a null record, or a record read on the main
    // thread.
    Db().GetValue(location, [location, onFailed, deliver](const TaskResult<DataSnapshot>& r) {
        if (r.faulted()) {
            DebugLogger.LogError(":GetDataFromLocation : Request is faulted, location: " + location + ", error:" +
                                 r.error);
            return Post(onFailed);
        }
        if (r.cancelled()) {
            DebugLogger.LogError(":GetDataFromLocation : Request was canceled, location: " + location + ".");
            return Post(onFailed);
        }
        DebugLogger.Log(":GetDataFromLocation : Request completed, location: " + location + ".");
        if (!HasValue(r.value)) {
            DebugLogger.Log(":GetDataFromLocation : No data found at location: " + location + ".");
            return deliver(nullptr);
        }
        DebugLogger.Log(":GetDataFromLocation : Data loaded successfully from: " + location + ".");
        deliver(std::make_shared<const nlohmann::json>(r.value.value()));
    });
}

}  // namespace XQ::Firebase
