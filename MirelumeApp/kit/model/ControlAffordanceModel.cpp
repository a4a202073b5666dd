/*
 * Carries scroll steps, menu choices and typed percentages to a control's value through one edit
 * path, apply(), which clamps, snaps, writes, notifies and pulses the relay in that order. The
 * model stores no value of its own: it reads the current one through the inputs' closure whenever
 * it needs it. Opening the menu captures a modulation offer, and chooseModRow later acts on that
 * offer rather than on the model's inputs. Diagnostic lines go to the probe along the way and do
 * not affect the edits.
 */
#include "kit/model/ControlAffordanceModel.h"

#include "kit/model/DesktopControlProbe.h"
#include "model/DesktopModContext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace MirelumeApp {
namespace {

std::string printf1(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Changes ASCII letters only, so the bytes of a multi-byte UTF-8 character in a label pass through
// intact.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const char* boolText(bool b) { return b ? "true" : "false"; }

} // namespace

ControlMenu buildControlMenu(std::string_view label, float value, float defaultValue,
                             const std::function<std::string(float)>& format,
                             const std::optional<ControlModOffer>& offer) {
    const auto text = [&](float v) { return format ? format(v) : printf1("%.2f", v); };
    using A = ControlMenuItem::Action;
    ControlMenu menu;
    menu.title = std::string(label);
    // The offer travels with the menu, so a row chosen later acts on the same target and closures
    // the rows were built from.
    menu.offer = offer;
    // This heading has no action, so it shows disabled.
    menu.items.push_back({.title = upper(label) + "  " + text(value)});
    menu.items.push_back(ControlMenuItem::separatorItem());
    menu.items.push_back({.title = "Set to Default (" + text(defaultValue) + ")", .action = A::setDefault});
    menu.items.push_back({.title = "Enter Value\u2026", .action = A::enterValue});

    if (offer) {
        using RowKind = DesktopModContext::Kind;
        const auto rows = DesktopModContext::items(offer->target, offer->slots, offer->canEdit);
        if (!rows.empty()) {
            // Counted before the separator goes in, so modRows covers the separator and the
            // heading as well as the rows: three assign rows and one remove row give 6, while
            // modSlotRows is 3.
            const std::size_t before = menu.items.size();
            menu.items.push_back(ControlMenuItem::separatorItem());
            menu.items.push_back({.title = "Modulate with"});
            for (const auto& row : rows) {
                if (row.kind != RowKind::assign) continue;
                // A row that is not enabled keeps its title and check mark but gets no action,
                // which is what makes it show disabled. The tag carries the slot to chooseModRow.
                menu.items.push_back({.title = row.title,
                                      .action = row.isEnabled ? A::modPick : A::none,
                                      .checked = row.isChecked,
                                      .indent = 1,
                                      .tag = row.slot.value_or(0)});
                ++menu.modSlotRows;
            }
            const auto first = [&](RowKind kind) {
                // Takes the first row of a kind, so at most one remove and one edit item follow
                // the assign rows, in that order wherever the builder put them.
                return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.kind == kind; });
            };
            if (auto remove = first(RowKind::remove); remove != rows.end())
                menu.items.push_back({.title = remove->title, .action = A::modRemoveAll});
            if (auto edit = first(RowKind::edit); edit != rows.end())
                menu.items.push_back(
                    {.title = edit->title, .action = A::modEdit, .tag = edit->slot.value_or(0)});
            menu.modRows = static_cast<int>(menu.items.size() - before);
        }
    }
    return menu;
}

std::optional<float> readTypedPercentage(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars does not accept a leading plus sign, so it is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double number = 0.0;
    // from_chars ignores the C library's locale: "42.5" reads the same under a comma locale.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must use up the whole text, so "50%" is refused. from_chars also reads "inf" and
    // "nan", which the finite test turns away.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
    // "42.5" gives 0.425; "150" is accepted and gives 1.
    return static_cast<float>(std::clamp(number / 100.0, 0.0, 1.0));
}

std::string typedValueFieldText(float value) { return printf1("%.1f", static_cast<double>(value) * 100.0); }

bool ControlAffordanceModel::scroll(const ScrollDelta& delta, const Environment& env) {
    // Vertical movement wins; the horizontal delta counts only when there is no vertical one.
    double d = delta.dy != 0.0 ? delta.dy : delta.dx;
    if (d == 0.0) return false;
    // One wheel line moves the value by 0.02; ten precise points at a gain of 0.004 move it by
    // 0.04.
    double step = delta.precise ? d * static_cast<double>(in_.dragGain) : d * 0.02;
    if (delta.shift) step *= 0.1;
    // The limit comes after the shift reduction, so a single event never moves the value by more
    // than 0.06 before snapping, yet a large shifted delta can still reach that limit.
    step = std::clamp(step, -0.06, 0.06);
    if (step == 0.0) return false;
    std::string detail;
    if (DesktopControlProbe::enabled()) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "raw=%.3f precise=%s shift=%s step=%.4f", delta.dy,
                      boolText(delta.precise), boolText(delta.shift), step);
        detail = buf;
    }
    return apply(static_cast<float>(static_cast<double>(currentValue()) + step), "scroll",
                 DesktopControlPulse::scroll, detail, env);
}

bool ControlAffordanceModel::apply(float proposed, std::string_view how, DesktopControlPulse kind,
                                   std::string_view detail, const Environment& env) {
    // NaN fails both comparisons and would pass a plain clamp; it is treated as 0.
    float v = proposed > 0.0f ? (proposed > 1.0f ? 1.0f : proposed) : 0.0f;
    // The snapped value is not clamped again, so a snap function must itself stay within 0...1.
    if (in_.snap) v = in_.snap(v);
    // Compared after snapping: a proposal that snaps back to the current value writes nothing,
    // calls nobody and sends no pulse.
    if (v == currentValue()) return false;
    // The write comes before onChange and the pulse, so whoever they call can already read the new
    // value.
    if (in_.setValue) in_.setValue(v);
    if (in_.onChange) in_.onChange(v);
    if (env.relay && env.relay->pulsed) env.relay->pulsed(kind);
    if (DesktopControlProbe::enabled()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
        DesktopControlProbe::send("CTLEDIT via=" + std::string(how) + " label=" + in_.label +
                                  " value=" + buf + " " + std::string(detail));
    }
    return true;
}

std::optional<ControlModOffer> ControlAffordanceModel::modOffer(const Environment& env) const {
    if (!in_.modTarget || !in_.modBridge) return std::nullopt;
    const auto target = *in_.modTarget;
    const auto bridge = in_.modBridge;
    ControlModOffer offer;
    offer.target = target;
    if (bridge->slots) offer.slots = bridge->slots();
    // The closures hold the bridge by shared pointer and the target by value, so they still work
    // if the control's inputs change while the menu is open. Each one tests the bridge's function
    // when it is called, not when the offer is made.
    offer.toggle = [bridge, target](int slot) {
        if (bridge->toggle) bridge->toggle(target, slot);
    };
    offer.removeAll = [bridge, target] {
        if (bridge->removeAll) bridge->removeAll(target);
    };
    offer.edit = [bridge](int slot) {
        if (bridge->edit) bridge->edit(slot);
    };
    offer.canEdit = env.modEditAvailable;
    return offer;
}

ControlMenu ControlAffordanceModel::openMenu(const Environment& env) const {
    const float value = currentValue();
    auto menu = buildControlMenu(in_.label, value, in_.defaultValue, in_.format, modOffer(env));
    if (DesktopControlProbe::enabled()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, " value=%.4f items=%zu modRows=%d modSlotRows=%d",
                      static_cast<double>(value), menu.items.size(), menu.modRows, menu.modSlotRows);
        DesktopControlProbe::send("CTLMENU label=" + in_.label + buf);
    }
    return menu;
}

void ControlAffordanceModel::chooseDefault(const Environment& env) {
    if (DesktopControlProbe::enabled())
        DesktopControlProbe::send("CTLMENU action=default label=" + in_.label +
                                  printf1(" value=%.4f", static_cast<double>(in_.defaultValue)));
    // Goes through the common path, so a default equal to the current value changes nothing, and
    // the default is clamped and snapped like any other edit.
    apply(in_.defaultValue, "menu", DesktopControlPulse::discrete, "", env);
}

bool ControlAffordanceModel::enterTyped(const std::string& typed, const Environment& env) {
    const auto n = readTypedPercentage(typed);
    if (!n) return false;
    if (DesktopControlProbe::enabled())
        DesktopControlProbe::send("CTLMENU action=enter label=" + in_.label + " typed=" + typed +
                                  printf1(" value=%.4f", static_cast<double>(*n)));
    // The result of apply is dropped on purpose: true means the text was a number, even when the
    // value stayed the same.
    apply(*n, "menu", DesktopControlPulse::discrete, "", env);
    return true;
}

void ControlAffordanceModel::chooseModRow(const ControlMenuItem& item, const ControlModOffer& offer) const {
    const std::string name(OrvaneKit::stableName(offer.target));
    using A = ControlMenuItem::Action;
    // Handles the modulation actions only; the default and typed-value items are served by
    // chooseDefault and enterTyped, and reach the empty default branch if passed here.
    switch (item.action) {
        case A::modPick:
            DesktopControlProbe::send("CTLMENU action=modtoggle target=" + name + " slot=" +
                                      std::to_string(item.tag) + " checked=" + boolText(item.checked));
            if (offer.toggle) offer.toggle(item.tag);
            break;
        case A::modRemoveAll:
            DesktopControlProbe::send("CTLMENU action=modremove target=" + name);
            if (offer.removeAll) offer.removeAll();
            break;
        case A::modEdit:
            DesktopControlProbe::send("CTLMENU action=modedit target=" + name +
                                      " slot=" + std::to_string(item.tag));
            if (offer.edit) offer.edit(item.tag);
            break;
        default:
            break;
    }
}

} // namespace MirelumeApp
