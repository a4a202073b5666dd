#pragma once
// The options of the kit's choice widgets and the two-way binding they read and write the choice
// through. The widgets themselves are not generic: they see a `ChoiceList`, a small type-erased list
// that knows each option's label, whether it is chosen and how to choose it, so one selector or grid
// widget serves integer, Boolean and enumeration choices alike.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MirelumeApp {

// A value owned elsewhere, read and written through two functions.
template <class T> struct OvBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// One choice: the text shown (verbatim) and the value it stands for. Its identity is its value, so
// the values of one list are distinct.
template <class Value> struct OrvaneOption {
    std::string label;
    Value value{};
    const Value& id() const { return value; }
};

class ChoiceList {
public:
    virtual ~ChoiceList() = default;
    virtual std::size_t size() const = 0;
    virtual const std::string& label(std::size_t index) const = 0;
    // Whether the bound selection equals the option's value, read afresh on every call.
    virtual bool chosen(std::size_t index) const = 0;
    // Whether the option's value differs from that of the last option (a divider follows it).
    virtual bool differsFromLast(std::size_t index) const = 0;
    // Writes the option's value into the selection, even when it is already the selection.
    virtual void choose(std::size_t index) = 0;
};

template <class Value> class OptionChoices final : public ChoiceList {
public:
    OptionChoices(OvBinding<Value> selection, std::vector<OrvaneOption<Value>> options)
        : selection_(std::move(selection)), options_(std::move(options)) {}

    std::size_t size() const override { return options_.size(); }
    const std::string& label(std::size_t index) const override {
        static const std::string none;
        return index < options_.size() ? options_[index].label : none;
    }
    bool chosen(std::size_t index) const override {
        return index < options_.size() && selection_.get && selection_.get() == options_[index].value;
    }
    bool differsFromLast(std::size_t index) const override {
        return index < options_.size() && !(options_[index].value == options_.back().value);
    }
    void choose(std::size_t index) override {
        if (index < options_.size() && selection_.set) selection_.set(options_[index].value);
    }

private:
    OvBinding<Value> selection_;
    std::vector<OrvaneOption<Value>> options_;
};

template <class Value>
std::shared_ptr<ChoiceList> makeChoices(OvBinding<Value> selection,
                                        std::vector<OrvaneOption<Value>> options) {
    return std::make_shared<OptionChoices<Value>>(std::move(selection), std::move(options));
}

} // namespace MirelumeApp
