// Whether a media block lies in the editor's selection and whether the editor body has keyboard
// focus: the cards colour their border by the first and offer their delete button on both. A
// tap on a card makes its block the whole selection.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/button.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/timer_source.h"
#include "design/color.h"
#include "features/thought_editor/media/ui/media_embeds.h"

namespace kestrova::media {

class MediaNodeSelection {
  public:
    // `onChange` runs whenever the selection of the editor or the editor's focus changed.
    MediaNodeSelection(MediaEmbeds& embeds, Gtk::Widget& owner, std::function<void()> onChange);
    ~MediaNodeSelection();
    MediaNodeSelection(const MediaNodeSelection&) = delete;
    MediaNodeSelection& operator=(const MediaNodeSelection&) = delete;

    void setNodeId(std::string nodeId) { nodeId_ = std::move(nodeId); }
    // Follows the owner's primary presses: held 500 ms without moving more than
    // `kLongPressSlop` pixels, the block is selected and `lift` picks it up with the kept press;
    // without a `lift`, the editor's block drag does.
    void enableLongPressDrag(std::function<void(GdkEvent& press)> lift = {});
    static constexpr int kLongPressMs = 500;
    static constexpr int kLongPressSlop = 8;
    // The press held now picks nothing up (it did something else already).
    void cancelLongPress();
    bool selected() const;
    // Selected while the editor body has keyboard focus.
    bool active() const;
    // Makes the block the editor's selection and gives the editor the focus.
    void select();
    // Follows the editor's block drag: `onDragged` hears when this block is picked up and put
    // down again; `image` draws what the pointer carries meanwhile.
    void followBlockDrag(std::function<void()> onDragged,
                         std::function<Cairo::RefPtr<Cairo::ImageSurface>()> image);
    // This block is being carried by the editor's block drag.
    bool dragged() const { return dragged_; }

  private:
    Gtk::Widget* editorWidget() const;
    void followEditor();

    MediaEmbeds& embeds_;
    Gtk::Widget& owner_;
    std::function<void()> onChange_;
    std::string nodeId_;
    Gtk::Widget* followed_ = nullptr;
    std::vector<sigc::connection> ownerConnections_;
    std::vector<sigc::connection> connections_;  // the editor's focus
    sigc::connection selectionConnection_;
    TimerSlot longPress_;
    std::function<void(GdkEvent&)> lift_;
    std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> press_{nullptr, gdk_event_free};
    std::vector<sigc::connection> dragConnections_;
    bool dragged_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
};

// The voice-note colour of the audio card's border, badge and controls.
inline constexpr design::Argb kVoiceNoteColour = 0xFF9B4658;

// A card's 1.2 px rounded outline, drawn over its allocation (or a card of the given size).
void drawCardBorder(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& card,
                    design::Argb colour);
void drawCardBorder(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    design::Argb colour);

// A block the pointer carries elsewhere stays behind at 45 %.
inline constexpr double kDraggedCardOpacity = 0.45;

// A card as the pointer carries it while its block is dragged: 320 px wide at 94 %.
inline constexpr int kCardDragImageWidth = 320;
inline constexpr double kCardDragImageOpacity = 0.94;
// Draws the top `height` pixels of `card` for the pointer: its background, `content` where it
// sits in the card (parts outside it are left out) and an outline in `border`, scaled to
// `kCardDragImageWidth` wide at `kCardDragImageOpacity`, at the card's scale factor. Parts
// shown or hidden just before are placed first. Null while the card is not laid out.
Cairo::RefPtr<Cairo::ImageSurface> drawCardDragImage(Gtk::Widget& card, Gtk::Widget& content,
                                                     int height, design::Argb border);
// The delete button of a selected card: the delete icon in the theme's error colour.
void styleDeleteButton(Gtk::Button& button, const std::string& tooltip);

}  // namespace kestrova::media
