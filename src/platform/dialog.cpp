// Dialog records: controls built from a template, set and read by the
// program, acted on by the user through the backend.
#include "platform/dialog.h"

#include <algorithm>
#include <cassert>

#include "platform/backend.h"
#include "platform/headless.h"

namespace kolm::platform {

namespace {
// A lasting empty string, so that text() and item() can return a reference when there is nothing.
const std::string& blank() {
    static const std::string empty;
    return empty;
}

bool is_list(ControlKind k) { return k == ControlKind::list_box || k == ControlKind::combo_box; }
}  // namespace

// Reloading drops every item, selection and callback, and also the unattended answer and note; the
// template is kept by pointer and must outlive the dialog.
void Dialog::load(const DialogTemplate& t) {
    tmpl_ = &t;
    unattended_ = 0;
    note_.clear();
    has_note_ = false;
    controls_.clear();
    controls_.reserve(t.controls.size());
    for (const ControlTemplate& c : t.controls) {
        // Aggregate order: id, kind, style, unchecked, enabled unless STYLE_DISABLED, no
        // selection, template text, no items, no callback.
        Control ctl{c.id, c.kind, c.style, false, (c.style & STYLE_DISABLED) == 0, 0, std::string(c.text), {}, {}};
        // The template text of a list or combo box is not taken as content: a combo's field starts
        // empty.
        if (is_list(c.kind)) ctl.text.clear();
        controls_.push_back(std::move(ctl));
    }
}

void Dialog::release() {
    tmpl_ = nullptr;
    controls_.clear();
}

int32_t Dialog::template_id() const { return tmpl_ ? tmpl_->id : 0; }
std::string_view Dialog::caption() const { return tmpl_ ? tmpl_->caption : std::string_view(); }

Dialog::Control* Dialog::find(int32_t id) {
    // Unnamed labels and frames all share ID_NONE, so they can never be addressed.
    if (id == ID_NONE) return nullptr;
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}
const Dialog::Control* Dialog::find(int32_t id) const { return const_cast<Dialog*>(this)->find(id); }

// The program addresses only controls its templates have; anything else is
// a programming fault.
Dialog::Control& Dialog::get(int32_t id) {
    Control* c = find(id);
    assert(c != nullptr && "no such control in the dialog");
    return *c;
}
const Dialog::Control& Dialog::get(int32_t id) const { return const_cast<Dialog*>(this)->get(id); }

bool Dialog::has_control(int32_t id) const { return find(id) != nullptr; }
ControlKind Dialog::kind(int32_t id) const { return get(id).kind; }
uint32_t Dialog::style(int32_t id) const { return get(id).style; }

void Dialog::set_text(int32_t id, std::string_view text) {
    Control& c = get(id);
    // Matching is exact; no item with the text clears the selection. A combo box only takes the
    // text, and its selection stays.
    if (c.kind == ControlKind::list_box) {
        c.selection = find_item(id, text);
        return;
    }
    c.text.assign(text);
}

const std::string& Dialog::text(int32_t id) const {
    const Control& c = get(id);
    if (c.kind == ControlKind::list_box) return c.selection > 0 ? c.items[c.selection - 1] : blank();
    return c.text;
}

void Dialog::set_checked(int32_t id, bool on) { get(id).checked = on; }
bool Dialog::checked(int32_t id) const { return get(id).checked; }
void Dialog::set_enabled(int32_t id, bool on) { get(id).enabled = on; }
bool Dialog::enabled(int32_t id) const { return get(id).enabled; }

bool Dialog::usable(int32_t id) const {
    const Control* c = find(id);
    return c != nullptr && c->enabled && (c->style & STYLE_HIDDEN) == 0;
}

void Dialog::clear_items(int32_t id) {
    // Indices lose their meaning, so the selection is cleared with the items.
    Control& c = get(id);
    c.items.clear();
    c.selection = 0;
}

void Dialog::add_item(int32_t id, std::string_view item) {
    Control& c = get(id);
    assert(is_list(c.kind));
    if (c.style & STYLE_SORTED) {
        // upper_bound puts a new item after equal ones. With items b, d and selection 2 (d),
        // adding c inserts at position 2, and the selection moves to 3, still d.
        auto at = std::upper_bound(c.items.begin(), c.items.end(), item,
                                   [](std::string_view a, const std::string& b) { return a < b; });
        int32_t pos = int32_t(at - c.items.begin()) + 1;
        c.items.insert(at, std::string(item));
        if (c.selection >= pos) ++c.selection;
    } else {
        // Appending moves no index, so the selection stays.
        c.items.emplace_back(item);
    }
}

void Dialog::set_items(int32_t id, std::span<const std::string> items) {
    // Goes through add_item, so a sorted box sorts the new items; the selection is cleared.
    clear_items(id);
    Control& c = get(id);
    c.items.reserve(items.size());
    for (const std::string& s : items) add_item(id, s);
}

void Dialog::set_item(int32_t id, int32_t index, std::string_view item) {
    Control& c = get(id);
    assert(is_list(c.kind));
    int32_t n = int32_t(c.items.size());
    // With 3 items, index 4 appends; the item is replaced in place without re-sorting and without
    // touching the selection.
    if (index >= 1 && index <= n)
        c.items[index - 1].assign(item);
    else if (index == n + 1)
        c.items.emplace_back(item);
    else
        assert(false && "item index outside the list");
}

int32_t Dialog::item_count(int32_t id) const { return int32_t(get(id).items.size()); }

const std::string& Dialog::item(int32_t id, int32_t index) const {
    const Control& c = get(id);
    if (index < 1 || index > int32_t(c.items.size())) return blank();
    return c.items[index - 1];
}

int32_t Dialog::selection(int32_t id) const { return get(id).selection; }

void Dialog::select(int32_t id, int32_t index) {
    Control& c = get(id);
    // An index outside 1..count clears the selection; a combo box copies the chosen item into its
    // field, and clearing leaves the field as it is.
    c.selection = (index >= 1 && index <= int32_t(c.items.size())) ? index : 0;
    if (c.kind == ControlKind::combo_box && c.selection > 0) c.text = c.items[c.selection - 1];
}

int32_t Dialog::find_item(int32_t id, std::string_view item) const {
    const Control& c = get(id);
    // Duplicates give the lowest index.
    for (std::size_t i = 0; i < c.items.size(); ++i)
        if (c.items[i] == item) return int32_t(i) + 1;
    return 0;
}

void Dialog::set_callback(int32_t id, DialogCallback cb) { get(id).callback = std::move(cb); }

int32_t Dialog::run_modal() {
    assert(loaded());
    if (Backend* b = installed_backend()) return b->run_modal(*this);
    return headless::run_modal(*this);
}

int32_t Dialog::unattended_answer() const {
    // 0 means no answer of its own, so set_unattended_answer(0) falls back to the rules below.
    if (unattended_ != 0) return unattended_;
    const Control* cancel = find(2);
    if (cancel != nullptr && cancel->kind == ControlKind::push_button) return 2;
    for (const Control& c : controls_)
        if (c.kind == ControlKind::push_button && (c.style & STYLE_DEFAULT)) return c.id;
    return 1;
}

void Dialog::fire(int32_t id) {
    Control* c = find(id);
    if (c == nullptr || !c->callback) return;
    DialogCallback cb = c->callback;  // the callback may replace itself or reload the dialog
    cb(*this, id);
}

bool Dialog::user_click(int32_t id, int32_t& ended) {
    ended = 0;
    // A missing, hidden or disabled control is refused before get(), so no assertion is reached.
    if (!usable(id)) return false;
    Control& c = get(id);
    if (c.kind == ControlKind::push_button) {
        if (c.callback)
            fire(id);
        else
            ended = id;
        return true;
    }
    if (c.kind == ControlKind::check_box) {
        // Toggled before firing, so the callback reads the new state.
        c.checked = !c.checked;
        fire(id);
        return true;
    }
    return false;
}

bool Dialog::user_check(int32_t id, bool on) {
    if (!usable(id) || get(id).kind != ControlKind::check_box) return false;
    // Already in that state: true, and no callback fires.
    if (get(id).checked == on) return true;  // nothing to click
    int32_t ended = 0;
    return user_click(id, ended);
}

void Dialog::type_char(Control& c, char ch) {
    // Only ASCII letters: subtracting 32 maps 'a' (97) to 'A' (65).
    if ((c.style & STYLE_UPPERCASE) && ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    c.text.push_back(ch);
}

bool Dialog::user_set_text(int32_t id, std::string_view value) {
    if (!usable(id)) return false;
    Control& c = get(id);
    if (c.kind != ControlKind::edit && c.kind != ControlKind::combo_box) return false;
    // Cleared and rebuilt, so STYLE_UPPERCASE applies, then one callback for the whole change.
    c.text.clear();
    for (char ch : value) type_char(c, ch);
    fire(id);
    return true;
}

bool Dialog::user_type(int32_t id, std::string_view value) {
    if (!usable(id) || get(id).kind != ControlKind::edit) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // For "AB" the content is cleared, 'A' is typed and the callback fires, then 'B' is typed
        // and it fires again; a vanished control ends the typing with true.
        Control* c = find(id);  // a callback may have reloaded the dialog
        if (c == nullptr) return true;
        if (i == 0) c->text.clear();
        type_char(*c, value[i]);
        fire(id);
    }
    return true;
}

bool Dialog::user_select(int32_t id, std::string_view item) {
    if (!usable(id) || !is_list(get(id).kind)) return false;
    int32_t k = find_item(id, item);
    // No item of that text: nothing is selected and no callback fires.
    if (k == 0) return false;
    // select updates a combo's field before the callback reads it.
    select(id, k);
    fire(id);
    return true;
}

}  // namespace kolm::platform
