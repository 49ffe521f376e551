/*
 * Draws two header marks and keeps them in step with the app's providers. makeSearchStatusGlyph
 * builds a mark, hidden at first, and subscribes it either at once or after the readiness task
 * ends; provider changes then reach update(), which shows or hides the widget. Each animated
 * widget owns one frame callback that its syncTick() adds or removes, so syncTick() has to run
 * after a change of mapping or of the displayed state. The provider callbacks hold raw widget
 * pointers, so the subscriptions and the lifetime token have to end before the widget does.
 */
#include "features/ai/embeddings/widgets/search_indicators.h"

#include <cmath>
#include <string>

#include "core/async/lifetime_guard.h"
#include "core/log/debug_log.h"

#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"

namespace kestrova::embeddings {
namespace {

constexpr double kGlowPeriodMs = 3200.0;

// A null settings object counts as animations on. With false, the spinner stands still and the
// glow rests at phase 0.5.
bool animationsOn(Gtk::Widget& widget) {
    auto settings = widget.get_settings();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

// Splits 0xRRGGBB into Cairo's 0 to 1 channels: 0xBA1A1A gives 186/255, 26/255 and 26/255.
void setRgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned rgb, double alpha = 1.0) {
    cr->set_source_rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha);
}

}  // namespace

SearchModelDownloadIndicator::SearchModelDownloadIndicator(bool compact) : compact_(compact) {
    set_relief(Gtk::RELIEF_NONE);
    // Fully rounded; a surface tint, or the error container's when the install failed.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "button.search-model-pill { border-radius: 999px; padding: 2px 10px; min-height: 0;"
        " background: alpha(currentColor, 0.07); }"
        "button.search-model-pill.error { background: #FFDAD6; color: #410002; }");
    // The provider hangs on this button's own style context, so the rules do not restyle other
    // buttons.
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    get_style_context()->add_class("search-model-pill");
    set_valign(Gtk::ALIGN_CENTER);
    mark_.set_size_request(14, 14);
    mark_.signal_draw().connect(sigc::mem_fun(*this, &SearchModelDownloadIndicator::drawMark));
    label_.get_style_context()->add_class("numeric");  // tabular figures
    box_.pack_start(mark_, Gtk::PACK_SHRINK);
    box_.pack_start(label_, Gtk::PACK_SHRINK);
    add(box_);
    box_.show_all();
    // Keeps show_all() on an enclosing window from revealing the pill before update() finds
    // something to show.
    set_no_show_all(true);
    hide();
}

// A tick_ of 0 means no callback is held, so repeated calls neither add a second one nor remove
// one twice. A known ring fraction, even 0, stops the spin, because the ring then shows progress
// instead.
void SearchModelDownloadIndicator::syncTick() {
    const bool spinning = get_mapped() && view_.visible && !view_.failed && !view_.ringFraction &&
                          animationsOn(*this);
    if (spinning && tick_ == 0) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // At 0.12 radians a frame one turn takes about 52 frames; fmod keeps the angle below a
            // full circle.
            spin_ = std::fmod(spin_ + 0.12, 2 * M_PI);
            mark_.queue_draw();
            return true;
        });
    } else if (!spinning && tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

void SearchModelDownloadIndicator::on_map() {
    Gtk::Button::on_map();
    // Must follow the base handler: only then does get_mapped() return true, and an earlier call
    // would start nothing.
    syncTick();
}

void SearchModelDownloadIndicator::on_unmap() {
    Gtk::Button::on_unmap();
    // get_mapped() is false by now, so this drops the frame callback.
    syncTick();
}

SearchModelDownloadIndicator::~SearchModelDownloadIndicator() {
    // A widget already destroyed with its window took its tick callback along.
    if (gobj() != nullptr && tick_ != 0) {
        // The callback captures this, so it may not outlive the object.
        remove_tick_callback(tick_);
    }
}

// Both paths end in syncTick(), since a switch from spinner to ring leaves the pill mapped and
// neither on_map() nor on_unmap() would notice it. A hidden view returns early and leaves the old
// label and tooltip in place.
void SearchModelDownloadIndicator::update(const SearchModelInstallState& state) {
    view_ = searchModelPillView(state, compact_);
    if (!view_.visible) {
        hide();
        syncTick();
        return;
    }
    label_.set_text(view_.label);
    set_tooltip_text(view_.tooltip);
    auto style = get_style_context();
    if (view_.failed) {
        style->add_class("error");
    } else {
        style->remove_class("error");
    }
    show();
    mark_.queue_draw();
    syncTick();
}

bool SearchModelDownloadIndicator::drawMark(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = mark_.get_allocated_width();
    const double h = mark_.get_allocated_height();
    // Leaves room for the stroke: a 14 px mark gives r = 5, and the 2.5 px line then reaches 6.25
    // of the 7 px available.
    const double r = std::min(w, h) / 2 - 2;
    const auto color = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    if (view_.failed) {
        // The error mark: a filled circle with an exclamation stroke.
        setRgb(cr, 0xBA1A1A);
        cr->arc(w / 2, h / 2, r + 1, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(2);
        // With r = 5 and the centre at 7, the stroke runs from 4.5 to about 7.8 and the dot sits
        // at 9.5.
        cr->move_to(w / 2, h / 2 - r / 2);
        cr->line_to(w / 2, h / 2 + r / 6);
        cr->stroke();
        cr->arc(w / 2, h / 2 + r / 2, 1.1, 0, 2 * M_PI);
        cr->fill();
        return true;
    }
    cr->set_line_width(2.5);
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 0.2);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    cr->stroke();
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 1);
    // Cairo's angle 0 points right and grows clockwise, so -pi/2 is the top. A fraction of 0.25
    // sweeps from the top to the right; without a fraction a quarter arc is turned by spin_.
    const double start = -M_PI / 2 + (view_.ringFraction ? 0 : spin_);
    const double sweep = view_.ringFraction ? 2 * M_PI * *view_.ringFraction : M_PI / 2;
    cr->arc(w / 2, h / 2, r, start, start + sweep);
    cr->stroke();
    return true;
}

GlowingE::GlowingE(double size) : size_(size) {
    // A size of 17 gives a box of 39 px.
    const int box = static_cast<int>(std::ceil(size_ + 2 * (10 + 1)));  // room for the halo
    set_size_request(box, box);
}

void GlowingE::syncTick() {
    const bool glowing = get_mapped() && animationsOn(*this);
    if (!glowing) {
        // Puts the glyph in its resting look, which is what a mapped glyph shows with animations
        // off.
        setPhase(0.5);
    }
    if (glowing && tick_ == 0) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const gint64 now = clock->get_frame_time();
            // start_ is set on the first frame and kept across unmapping, so a glyph shown again
            // picks up the phase the clock has reached instead of restarting at 0.
            if (start_ == 0) {
                start_ = now;
            }
            // Back and forth: 0 to 1 in one period, then 1 to 0.
            const double cycle = std::fmod((now - start_) / 1000.0 / kGlowPeriodMs, 2.0);
            // Frame time is in microseconds, so 4.8 s after the start gives 4800 / 3200 = 1.5 and
            // a phase of 0.5 on the way back.
            setPhase(cycle <= 1.0 ? cycle : 2.0 - cycle);
            return true;
        });
    } else if (!glowing && tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

void GlowingE::on_map() {
    Gtk::DrawingArea::on_map();
    syncTick();
}

void GlowingE::on_unmap() {
    Gtk::DrawingArea::on_unmap();
    syncTick();
}

GlowingE::~GlowingE() {
    if (gobj() != nullptr && tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void GlowingE::setPhase(double t) {
    // An unchanged phase asks for no redraw, so repeated syncTick() calls at rest cost no drawing.
    if (t != t_) {
        t_ = t;
        queue_draw();
    }
}

bool GlowingE::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    const double g = glowStrength(t_);
    const double radius = size_ / 2;
    // The halo: #B69BF6 fading outwards over the blur radius, spread a little with the glow.
    const double blur = 5 * g + 5;
    // For size 17 and g = 1 the halo ends at 8.5 + 0.5 + 10 = 19 px from the centre, within the
    // 19.5 px half box. Larger factors here need a larger margin in the constructor.
    const double spread = 0.5 * g;
    auto halo =
        Cairo::RadialGradient::create(cx, cy, radius + spread, cx, cy, radius + spread + blur);
    // Inside the inner circle Cairo repeats the first stop, so the disc behind the letter has an
    // even tint; its alpha goes from 0.2 at g = 0 to 0.48 at g = 1.
    halo->add_color_stop_rgba(0, 0xB6 / 255.0, 0x9B / 255.0, 0xF6 / 255.0, 0.28 * g + 0.2);
    halo->add_color_stop_rgba(1, 0xB6 / 255.0, 0x9B / 255.0, 0xF6 / 255.0, 0);
    cr->set_source(halo);
    cr->arc(cx, cy, radius + spread + blur, 0, 2 * M_PI);
    cr->fill();
    // The letter, painted through the left-to-right gradient.
    auto layout = create_pango_layout("e");
    Pango::FontDescription font;
    font.set_weight(Pango::WEIGHT_BOLD);
    // An absolute size is given in Pango units, which makes size_ a pixel size whatever the font
    // resolution.
    font.set_absolute_size(size_ * PANGO_SCALE);
    layout->set_font_description(font);
    Pango::Rectangle ink;
    Pango::Rectangle logical;
    layout->get_pixel_extents(ink, logical);
    const double x = cx - logical.get_width() / 2.0;
    const double y = cy - logical.get_height() / 2.0;
    auto gradient = Cairo::LinearGradient::create(cx - radius, 0, cx + radius, 0);
    const std::pair<double, unsigned> stops[] = {
        {0.0, 0x5EA5E8}, {0.3, 0xB69BF6}, {0.5, 0xFFB4C8}, {0.7, 0xFFD28A}, {1.0, 0x8CF0C5}};
    for (const auto& [at, rgb] : stops) {
        gradient->add_color_stop_rgb(at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                     (rgb & 0xFF) / 255.0);
    }
    cr->move_to(x, y);
    // Adds the letter's outline to the path instead of painting it, so that fill() can colour it
    // with the gradient. The halo's own fill() has already cleared the earlier path.
    layout->add_to_cairo_context(cr);
    cr->set_source(gradient);
    cr->fill();
    return true;
}

AiEmbeddingActivityIndicator::AiEmbeddingActivityIndicator(bool compact)
    : glyph_(compact ? 15 : 17) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("circular");
    set_valign(Gtk::ALIGN_CENTER);
    add(glyph_);
    // Showing the button does not show its child, so the glyph is made visible once here and then
    // follows the button.
    glyph_.show();
    set_no_show_all(true);
    hide();
}

void AiEmbeddingActivityIndicator::update(const EmbeddingActivityView& view) {
    if (!view.visible) {
        // Hiding the button also unmaps the glyph, which stops its frame callback.
        hide();
        return;
    }
    set_tooltip_text(view.text);
    // The glyph is only drawn, so screen readers need the text as an accessible name.
    get_accessible()->set_name(view.text);
    show();
}

namespace {

// Keeps the provider subscriptions for as long as the mark lives.
template <typename W>
class Subscribed : public W {
  public:
    using W::W;
    // Members of the derived class are destroyed before the base widget, so the subscriptions are
    // released while the widget their callbacks point to still exists.
    std::vector<ProviderSubscription> subscriptions;
    LifetimeGuard lifetime;  // last: gone first, before what a late `ready` would touch
};

// Takes its arguments by value because the coroutine can still be suspended after the caller has
// returned.
Task<void> subscribeOnceReady(LifetimeToken alive, SearchRuntimeReady ready,
                              std::function<void()> subscribe) {
    try {
        auto waiting = ready();
        co_await std::move(waiting);
    } catch (const std::exception& e) {
        // The state is read all the same: it says what the failed probe found.
        debugLog(std::string("Search runtime probe failed: ") + e.what());
    }
    // The mark may have been destroyed during the wait, and subscribe holds a raw pointer to it,
    // so the token is checked after the co_await.
    if (alive.isAlive()) {
        subscribe();
    }
}

// Runs `subscribe` now, or once `ready` completes while the mark still lives.
template <typename W>
void subscribeWhenReady(Subscribed<W>& mark, SearchRuntimeReady ready,
                        std::function<void()> subscribe) {
    if (!ready) {
        subscribe();
        return;
    }
    spawn(subscribeOnceReady(mark.lifetime.token(), std::move(ready), std::move(subscribe)),
          "search mark");
}

}  // namespace

std::unique_ptr<Gtk::Widget> makeSearchStatusGlyph(ProviderContainer& container,
                                                   SearchGlyphKind kind, bool compact,
                                                   SearchGlyphActions actions,
                                                   SearchRuntimeReady ready) {
    if (kind == SearchGlyphKind::searchModelDownload) {
        auto pill = std::make_unique<Subscribed<SearchModelDownloadIndicator>>(compact);
        // The callbacks need the concrete type for update() and subscriptions, while the caller
        // receives a plain Gtk::Widget. The container is captured by reference and has to outlive
        // the mark.
        auto* raw = pill.get();
        subscribeWhenReady(*pill, std::move(ready), [raw, &container] {
            raw->subscriptions.push_back(container.listen(
                searchModelInstallProvider,
                [raw](const SearchModelInstallState& state) { raw->update(state); }, true));
        });
        // An empty std::function would throw when called, so a click is connected only when there
        // is an action.
        if (actions.openSearchSettings) {
            pill->signal_clicked().connect(actions.openSearchSettings);
        }
        return pill;
    }
    auto mark = std::make_unique<Subscribed<AiEmbeddingActivityIndicator>>(compact);
    auto* raw = mark.get();
    subscribeWhenReady(*mark, std::move(ready), [raw, &container] {
        // The view depends on three providers together, so a change in one of them rereads all
        // three and the listeners ignore the value they are handed. An index status without a
        // value is passed on as nullopt.
        auto refresh = [raw, &container] {
            const auto status = container.read(retrieval::aiEmbeddingIndexStatusProvider);
            const auto* value = status.valueOrNull();
            raw->update(embeddingActivityView(
                value ? std::optional<retrieval::AiEmbeddingIndexStatus>(*value) : std::nullopt,
                container.read(searchModelInstallStatusProvider),
                container.read(aiRetrievalIndexRuntimeProvider)));
        };
        raw->subscriptions.push_back(container.listen(retrieval::aiEmbeddingIndexStatusProvider,
                                                      [refresh](const auto&) { refresh(); }));
        raw->subscriptions.push_back(container.listen(searchModelInstallStatusProvider,
                                                      [refresh](const auto&) { refresh(); }));
        raw->subscriptions.push_back(container.listen(aiRetrievalIndexRuntimeProvider,
                                                      [refresh](const auto&) { refresh(); }));
        // Shows the current state now instead of waiting for the first change.
        refresh();
    });
    if (actions.openIndexDetails) {
        mark->signal_clicked().connect(actions.openIndexDetails);
    }
    return mark;
}

}  // namespace kestrova::embeddings
