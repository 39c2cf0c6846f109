#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quorrin::bench {

// A measure's fixture, made on its first use, so that a run of other measures neither waits for it
// nor holds its memory. Copies share one fixture: ours and the baseline can each capture it.
template <class Fixture> class Lazy {
public:
    explicit Lazy(std::function<std::unique_ptr<Fixture>()> make)
        : state_(std::make_shared<State>(State{std::move(make), nullptr})) {}

    Fixture& operator*() const {
        if (!state_->fixture)
            state_->fixture = state_->make();
        return *state_->fixture;
    }
    Fixture* operator->() const { return &**this; }

private:
    struct State {
        std::function<std::unique_ptr<Fixture>()> make;
        std::unique_ptr<Fixture> fixture;
    };
    std::shared_ptr<State> state_;
};

} // namespace quorrin::bench
