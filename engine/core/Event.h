#pragma once
// One multicast template serves every callback type and static event: handlers are called in
// the order they were added, over a snapshot, so a handler may add or remove handlers (its own
// included) while it runs; a handler removed during a call is not called afterwards.
//
//   engine::Event<int> changed;
//   auto token = changed.Add([](int v) { ... });
//   changed.Invoke(3);      // does nothing when no handler is set
//   changed.Remove(token);
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // A single handler converts to an event, so callbacks can be passed as lambdas.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, Event>>>
    Event(F&& handler) {
        Add(Handler(std::forward<F>(handler)));
    }
    Event(std::nullptr_t) {}

    EventToken Add(Handler handler) {
        if (!handler) return 0;
        auto e = std::make_shared<Entry>();
        e->token = ++nextToken_;
        e->handler = std::move(handler);
        entries_.push_back(std::move(e));
        return entries_.back()->token;
    }
    bool Remove(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    EventToken operator+=(Handler handler) { return Add(std::move(handler)); }

    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (!e->removed) e->handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

    bool empty() const { return entries_.empty(); }
    size_t count() const { return entries_.size(); }
    explicit operator bool() const { return !entries_.empty(); }

    // Copies share nothing: a copy gets the same handlers under fresh bookkeeping.
    Event(const Event& o) { CopyFrom(o); }
    Event& operator=(const Event& o) {
        if (this != &o) {
            Clear();
            CopyFrom(o);
        }
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

private:
    struct Entry {
        EventToken token = 0;
        Handler handler;
        bool removed = false;
    };
    void CopyFrom(const Event& o) {
        nextToken_ = o.nextToken_;
        for (auto& e : o.entries_) {
            auto c = std::make_shared<Entry>(*e);
            entries_.push_back(std::move(c));
        }
    }
    std::vector<std::shared_ptr<Entry>> entries_;
    EventToken nextToken_ = 0;
};

// Keeps an event subscription alive and removes it when it goes away (a component holds one
// per static event it listens to while active).
class Subscription {
public:
    Subscription() = default;
    template <class... Args, class F>
    Subscription(Event<Args...>& event, F&& handler) {
        EventToken token = event.Add(std::forward<F>(handler));
        Event<Args...>* e = &event;
        remove_ = [e, token] { e->Remove(token); };
    }
    Subscription(Subscription&& o) noexcept : remove_(std::move(o.remove_)) { o.remove_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            remove_ = std::move(o.remove_);
            o.remove_ = nullptr;
        }
        return *this;
    }
    ~Subscription() { Reset(); }
    void Reset() {
        if (remove_) remove_();
        remove_ = nullptr;
    }
    bool active() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

}  // namespace engine
