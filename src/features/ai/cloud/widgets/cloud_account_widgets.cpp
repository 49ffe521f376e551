/*
 * Builds the cloud AI settings row, the check-mark badge and the notices that ask the user for an
 * answer. The row is driven by update(), which either hides it or writes the status, the circle
 * and the switch from one snapshot; user flips travel the other way, through the switch's active
 * property to the callback given at construction. The notice and the questions hold no answer of
 * their own: each button passes true or false to the callback and leaves closing to the owner. The
 * notice also takes part in GTK's size negotiation, where the limits stored by fitWithin() shape
 * the later width and height requests.
 */
#include "features/ai/cloud/widgets/cloud_account_widgets.h"

#include <algorithm>
#include <cmath>

#include "design/color.h"

namespace kestrova::ai {
namespace {

// The least height fitWithin() grants the scrolled text, however little room the answer row
// leaves.
constexpr int kMinTextHeight = 80;

// The 60-character cap holds down the label's natural width; without it a long paragraph would ask
// for a far wider line before wrapping.
Gtk::Label* wrapped(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_max_width_chars(60);
    return l;
}

// The text is escaped before it is placed in markup, so a "&" or "<" in it is shown literally
// instead of breaking the parse.
Gtk::Label* heading(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    l->set_xalign(0);
    l->set_margin_top(8);
    return l;
}

}  // namespace

CloudAiSettingsRow::CloudAiSettingsRow(design::ColorScheme scheme,
                                       std::function<void(bool)> onSwitch)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), onSwitch_(std::move(onSwitch)), circle_(scheme) {
    set_valign(Gtk::ALIGN_START);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(12);
    set_margin_bottom(12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("weather-overcast-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>("Cloud AI");
    title->set_xalign(0);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    status_.set_xalign(0);
    status_.set_line_wrap(true);
    status_.set_lines(4);
    // GTK honours the four-line limit only on a label that both wraps and ellipsizes, so these
    // three settings belong together.
    status_.set_ellipsize(Pango::ELLIPSIZE_END);
    status_.get_style_context()->add_class("dim-label");
    texts->pack_start(status_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    circle_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(circle_, Gtk::PACK_SHRINK);
    switch_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(switch_, Gtk::PACK_SHRINK);
    // GtkSwitch may tell one change twice (its state handler and set_active both notify):
    // only a value that differs from the one last shown or reported is a change.
    switch_.property_active().signal_changed().connect([this] {
        // Example: with reported_ false, a flip to on gives now = true, stores it and calls
        // onSwitch_(true); a second notification then finds now == reported_ and stops. Storing
        // before calling also covers a notification that arrives while the callback runs.
        const bool now = switch_.get_active();
        if (updating_ || now == reported_) {
            return;
        }
        reported_ = now;
        if (onSwitch_) {
            onSwitch_(now);
        }
    });
    // Keeps a parent's show_all() from revealing the row before update() has had a snapshot to
    // fill it with.
    set_no_show_all(true);
}

void CloudAiSettingsRow::update(bool cloudInBuild, bool cloudAvailable,
                                const CloudAiServiceStatus& service,
                                const std::optional<AiCreditSnapshot>& snapshot) {
    // Returning here leaves the old status text and switch position in place behind the hidden
    // row; the next call with a snapshot overwrites them before showing it.
    if (!cloudInBuild || !snapshot) {
        hide();
        return;
    }
    status_.set_text(cloudAiSettingsStatus(service, *snapshot));
    circle_.update(cloudAvailable, snapshot);
    // set_active() notifies at once, so the flag must be up around it or a refresh would look like
    // a click and start the switch flow. reported_ takes the same value, so a notification
    // arriving after the flag drops is ignored too.
    updating_ = true;
    switch_.set_active(snapshot->consentAccepted);
    reported_ = snapshot->consentAccepted;
    updating_ = false;
    // show_all() on the row itself would do nothing because of its no-show-all flag, so the
    // children are shown one by one. The circle is left out because circle_.update() has already
    // decided whether it is visible.
    for (auto* child : get_children()) {
        if (child != &circle_) {
            child->show_all();
        }
    }
    show();
}

// The colour is fixed at construction: a lighter green on dark themes, a darker one on light
// themes, and the muted text colour at 45% opacity for every status other than verified. A changed
// status or theme needs a new badge.
CloudVerificationBadge::CloudVerificationBadge(CloudResponseVerification verification, bool dark,
                                               design::Argb mutedText)
    : color_(verification.status == CloudVerificationStatus::verified
                 ? (dark ? 0xFF81C784U : 0xFF2E7D32U)
                 : design::withOpacity(mutedText, 0.45)) {
    set_size_request(14, 14);
    const std::string text = verificationBadgeText(verification);
    set_tooltip_text(text);
    get_accessible()->set_name(text);
}

bool CloudVerificationBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto c = design::toRgba(color_);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    // The points are fixed for the requested 14 by 14 area and do not scale. With width 2 and
    // round ends the stroke reaches 1 beyond them, so it spans 1.5 to 12.5 across and 2.5 to 11.5
    // down.
    cr->move_to(2.5, 7.5);
    cr->line_to(5.5, 10.5);
    cr->line_to(11.5, 3.5);
    cr->stroke();
    return true;
}

CloudConsentNotice::CloudConsentNotice(const CloudChatModel& model,
                                       std::function<void(bool)> onAnswer,
                                       std::function<void(std::string)> openLink)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    text->set_margin_start(24);
    text->set_margin_end(24);
    text->set_margin_top(16);
    text->set_margin_bottom(8);
    const auto texts = cloudConsentNoticeTexts(model);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(texts.title) +
                      "</span>");
    title->set_xalign(0);
    title->set_line_wrap(true);
    text->pack_start(*title, Gtk::PACK_SHRINK);
    for (const auto& [head, body] : texts.sections) {
        if (!head.empty()) {
            text->pack_start(*heading(head), Gtk::PACK_SHRINK);
        }
        text->pack_start(*wrapped(body), Gtk::PACK_SHRINK);
    }
    auto* links = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    for (const auto& [label, url] :
         {std::pair{std::string("Cloud AI data processing"), cloudAiDataProcessingUrl()},
          std::pair{std::string("Privacy Policy"), privacyPolicyUrl()}}) {
        auto* link = Gtk::make_managed<Gtk::Button>(label);
        link->set_image_from_icon_name("document-open-symbolic");
        // GTK may hide the image of a button that also has a label, depending on the desktop
        // settings; this keeps the icon visible.
        link->set_always_show_image(true);
        link->set_image_position(Gtk::POS_RIGHT);
        link->set_relief(Gtk::RELIEF_NONE);
        link->set_sensitive(!url.empty());
        // The handler outlives the loop and its temporary list of pairs, so it holds its own
        // copies of the URL and the callback.
        link->signal_clicked().connect([openLink, url = url] {
            if (openLink) {
                openLink(url);
            }
        });
        links->pack_start(*link, Gtk::PACK_SHRINK);
    }
    links->set_margin_top(8);
    text->pack_start(*links, Gtk::PACK_SHRINK);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_propagate_natural_width(true);
    scroller_.set_propagate_natural_height(true);
    // A plain box cannot scroll by itself, so GTK puts a viewport around it; get_child() later
    // returns that viewport, not this box.
    scroller_.add(*text);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

    answers_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    answers_->set_halign(Gtk::ALIGN_END);
    answers_->set_margin_start(24);
    answers_->set_margin_end(24);
    answers_->set_margin_top(8);
    answers_->set_margin_bottom(16);
    notNow_ = Gtk::make_managed<Gtk::Button>("Not now");
    auto* agree = Gtk::make_managed<Gtk::Button>("Agree");
    agree->get_style_context()->add_class("suggested-action");
    notNow_->signal_clicked().connect([onAnswer] { onAnswer(false); });
    agree->signal_clicked().connect([onAnswer] { onAnswer(true); });
    answers_->pack_start(*notNow_, Gtk::PACK_SHRINK);
    answers_->pack_start(*agree, Gtk::PACK_SHRINK);
    pack_start(*answers_, Gtk::PACK_SHRINK);
    show_all_children();
}

// The limit on the text is what remains of `height` after the answer row and the notice's own
// margins. With 600 available, a 60-high answer row and no margins the text gets 540; with 100 it
// would get 40 and is raised to 80. A height of zero or less leaves the limit at -1, which the
// scroller reads as none.
void CloudConsentNotice::fitWithin(int width, int height) {
    maxWidth_ = width;
    maxTextHeight_ = -1;
    if (height > 0) {
        int minimum = 0, natural = 0;
        answers_->get_preferred_height(minimum, natural);
        // Some of the text stays readable even in a window too short for the whole notice.
        maxTextHeight_ =
            std::max(height - natural - get_margin_top() - get_margin_bottom(), kMinTextHeight);
    }
    scroller_.set_max_content_height(maxTextHeight_);
    queue_resize();
}

void CloudConsentNotice::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // The text wraps at its full measure where there is room; in a narrower window it wraps
    // shorter rather than pushing the notice past the window's sides.
    if (maxWidth_ > 0) {
        // Natural may not fall below minimum in GTK. With minimum 300 and natural 700, a limit of
        // 500 gives 500, while a limit of 200 gives 300.
        natural = std::max(minimum, std::min(natural, maxWidth_));
    }
}

void CloudConsentNotice::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                              int& natural) const {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    // The scroller asks its text for a height without the width the text will get, and wrapped
    // text narrower than its full measure is taller than that: the window would open with the
    // end of the text out of view though there is room for it. The text is measured at this
    // width instead, still within the limit.
    const Gtk::Widget* text = scroller_.get_child();
    if (text == nullptr || !text->get_visible()) {
        return;
    }
    int textMinimum = 0, textNatural = 0, shownMinimum = 0, shownNatural = 0;
    text->get_preferred_height_for_width(width, textMinimum, textNatural);
    scroller_.get_preferred_height_for_width(width, shownMinimum, shownNatural);
    // A set limit is at least kMinTextHeight, so a value above zero tells it apart from -1.
    // Example: the text needs 380 at this width, the limit is 350 and the scroller reported 300,
    // so natural grows by 50. Growth is never negative, and minimum stays as it was, so a short
    // window can still squeeze the text and let it scroll.
    const int wanted = maxTextHeight_ > 0 ? std::min(textNatural, maxTextHeight_) : textNatural;
    natural += std::max(0, wanted - shownNatural);
}

// Both buttons only call onAnswer, and the widget stays up afterwards; whoever shows it has to
// close it.
CloudQuestion::CloudQuestion(const std::string& titleText, const std::string& body,
                             const std::string& no, const std::string& yes,
                             std::function<void(bool)> onAnswer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_margin_start(24);
    set_margin_end(24);
    set_margin_top(20);
    set_margin_bottom(16);
    set_valign(Gtk::ALIGN_START);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(titleText) +
                      "</span>");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*wrapped(body), Gtk::PACK_SHRINK);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* noButton = Gtk::make_managed<Gtk::Button>(no);
    auto* yesButton = Gtk::make_managed<Gtk::Button>(yes);
    noButton->signal_clicked().connect([onAnswer] { onAnswer(false); });
    yesButton->signal_clicked().connect([onAnswer] { onAnswer(true); });
    buttons->pack_start(*noButton, Gtk::PACK_SHRINK);
    buttons->pack_start(*yesButton, Gtk::PACK_SHRINK);
    pack_start(*buttons, Gtk::PACK_SHRINK);
    show_all_children();
}

// The texts are fetched once for each argument because the base must be constructed before a local
// could hold them.
SensitiveNotesWarning::SensitiveNotesWarning(const CloudChatModel& model,
                                             std::function<void(bool)> onAnswer)
    : CloudQuestion(sensitiveNotesWarningTexts(model).title, sensitiveNotesWarningTexts(model).body,
                    "Cancel", "Send", std::move(onAnswer)) {}

}  // namespace kestrova::ai
