// The picture row: two pictures side by side, the divider that moves the split, the bottom edge
// that sets the height, and each cell's actions.
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "design/widgets/drawing_layer.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"

namespace kestrova::media {

using thought_editor::BlockPtr;

namespace {

constexpr int kDefaultRowHeight = 220;
// Full width of the row, including the 8 px divider, which leaves 592 for the pictures.
constexpr int kRowWidth = 600;

}  // namespace

ImageRowWidget::ImageRowWidget(MediaEmbeds& embeds, BlockPtr block)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), embeds_(embeds), block_(std::move(block)) {
    get_style_context()->add_class("kv-embed");
    const int height = block_->displayHeight.value_or(kDefaultRowHeight);
    const int available = kRowWidth - 8;
    // Integer division rounds down and the second picture takes the remainder, so the two always
    // add up to 592: a split of 33 gives 195 and 397.
    const int first = available * block_->split / 100;
    for (std::size_t i = 0; i < block_->imageRowItems.size(); ++i) {
        auto* cell = Gtk::manage(new Gtk::EventBox());
        auto* view = Gtk::manage(
            new MediaImageView(embeds, mediaUriForAsset(block_->imageRowItems[i].assetId),
                               i == 0 ? first : available - first, height));
        views_.push_back(view);
        cell->add(*view);
        cell->add_events(Gdk::BUTTON_PRESS_MASK);
        cell->signal_button_press_event().connect([this, cell, i](GdkEventButton* event) {
            // GDK's extra double-click events are left out, since taps_ pairs the plain presses
            // itself in tapCell.
            if (event->type != GDK_BUTTON_PRESS) {
                return false;
            }
            if (event->button == 3) {
                // Set before the borders and the menu, which both work on the cell chosen here.
                selectedCell_ = i;
                selection_.select();
                updateBorders();
                showImageActionMenu(*cell, event, cellActions(i));
                return true;
            }
            if (event->button == 1) {
                selectedCell_ = i;
                selection_.select();
                // Event times are in milliseconds and tapCell expects microseconds.
                tapCell(i, static_cast<std::int64_t>(event->time) * 1000);
            }
            return false;
        });
        // Added just before the second cell is packed, so the divider lands between the two; a row
        // with one picture gets none.
        if (i == 1) {
            // The divider between the two pictures moves the split.
            divider_.set_size_request(8, -1);
            divider_.get_style_context()->add_class("kv-row-divider");
            divider_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                                Gdk::POINTER_MOTION_MASK);
            divider_.signal_button_press_event().connect([this](GdkEventButton* e) {
                bar_.hide();
                // Root coordinates, because the divider itself moves as the cells are resized and
                // positions relative to it would shift during the drag. The bottom edge uses the
                // same dragStart_ for its y position.
                dragStart_ = e->x_root;
                dragSplit_ = block_->split;
                return true;
            });
            divider_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
                if (dragStart_) {
                    // Converts pixels to percent of the row, dropping the fraction: 45 px to the
                    // right is 7.5, so a split of 50 becomes 57.
                    const int delta = static_cast<int>((e->x_root - *dragStart_) * 100 / kRowWidth);
                    // Motion changes the layout alone; the block keeps its old split until the
                    // release commits.
                    layoutCells(std::clamp(dragSplit_ + delta, kMinSplit, kMaxSplit),
                                block_->displayHeight.value_or(kDefaultRowHeight));
                }
                return true;
            });
            divider_.signal_button_release_event().connect([this](GdkEventButton* e) {
                if (dragStart_) {
                    const int delta = static_cast<int>((e->x_root - *dragStart_) * 100 / kRowWidth);
                    // Cleared before the commit, so that followSelection no longer sees a drag if
                    // the commit leads to it.
                    dragStart_.reset();
                    commitSplit(dragSplit_ + delta);
                }
                return true;
            });
            cells_.pack_start(divider_, false, false);
        }
        cells_.pack_start(*cell, false, false);
    }
    overlay_.add(cells_);
    // Each cell's border, under the bar: the accent marks the cell the controls act on.
    for (MediaImageView* view : views_) {
        // Borders are added in the order of views_, which lets updateBorders use one index for
        // cell and border.
        auto* border = Gtk::manage(new MediaBorder(*view, 8));
        design::addDrawingLayer(overlay_, *border);
        borders_.push_back(border);
    }
    // The marking depends on whether the bar is visible, so both signals must refresh it.
    bar_.signal_show().connect([this] { updateBorders(); });
    bar_.signal_hide().connect([this] { updateBorders(); });
    overlay_.add_overlay(bar_);
    pack_start(overlay_, false, false);
    // The bottom edge changes the height.
    bottom_.set_size_request(kRowWidth, 8);
    bottom_.get_style_context()->add_class("kv-row-resize");
    bottom_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                       Gdk::POINTER_MOTION_MASK);
    bottom_.signal_button_press_event().connect([this](GdkEventButton* e) {
        bar_.hide();
        dragStart_ = e->y_root;
        // The height at the press is kept, and each motion adds the whole distance since then, so
        // rounding does not build up.
        dragHeight_ = block_->displayHeight.value_or(kDefaultRowHeight);
        return true;
    });
    bottom_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
        if (dragStart_) {
            layoutCells(block_->split,
                        std::clamp(dragHeight_ + static_cast<int>(e->y_root - *dragStart_),
                                   kMinRowHeight, kMaxRowHeight));
        }
        return true;
    });
    bottom_.signal_button_release_event().connect([this](GdkEventButton* e) {
        if (dragStart_) {
            const int height = dragHeight_ + static_cast<int>(e->y_root - *dragStart_);
            dragStart_.reset();
            commitHeight(height);
        }
        return true;
    });
    pack_start(bottom_, false, false);
    layoutCells(block_->split, height);
    // Must come before show_all, which would otherwise reveal the bar on a row that is not active.
    bar_.set_no_show_all(true);
    show_all();
    selection_.setNodeId(block_->id);
    // Called once by hand so that the bar matches the selection as it stands when the row is
    // built.
    followSelection();
}

void ImageRowWidget::followSelection() {
    // The bar (and with it the selected cell's accent) shows while the row is active.
    if (selection_.active() && !dragStart_) {
        // A bar already on screen is left alone; tapCell refreshes it when the cell changes.
        if (!bar_.get_visible()) {
            showActionBar();
        }
    } else {
        bar_.hide();
    }
}

std::vector<ImageAction> ImageRowWidget::cellActions(std::size_t index) {
    // Checked against both lists, as views_ is filled once in the constructor while the block's
    // items are read at each call.
    if (index >= block_->imageRowItems.size() || index >= views_.size()) {
        return {};
    }
    const auto& item = block_->imageRowItems[index];
    const auto state = views_[index]->viewState();
    ImageActionHandlers handlers;
    // A picture that failed to show still counts as having a source here.
    handlers.hasDisplaySource = state == ImageViewState::shown || state == ImageViewState::broken;
    handlers.hasSourceUrl = item.source && !item.source->empty();
    // Copy and view hold on to the asset id, whereas editing and removing go by the block id and
    // the position in the row.
    handlers.copy = [this, id = item.assetId] { embeds_.copyImage(id); };
    handlers.view = [this, id = item.assetId] {
        openImageAssetPreview(embeds_, *this, alive_, id);
    };
    handlers.editSource = [this, index] { embeds_.editRowItemSource(*this, block_->id, index); };
    // Ungrouping is offered just for a full pair.
    if (block_->imageRowItems.size() == 2) {
        handlers.ungroup = [this] { embeds_.ungroupRow(block_->id); };
    }
    handlers.remove = [this, index] { embeds_.deleteRowItem(*this, block_->id, index); };
    return imageActions(handlers);
}

// Reads the accent at each call, so a new theme colour appears with the next refresh. At most one
// cell is marked, and none while the bar is hidden.
void ImageRowWidget::updateBorders() {
    const design::Argb accent = design::ThemeRuntime::instance().drawn().scheme.primary;
    for (std::size_t i = 0; i < borders_.size(); ++i) {
        const bool marked = bar_.get_visible() && i == selectedCell_;
        borders_[i]->setColor(marked ? std::optional(accent) : std::nullopt);
    }
}

void ImageRowWidget::tapCell(std::size_t index, std::int64_t nowMicros) {
    selectedCell_ = index;
    updateBorders();
    // Rebuilds a visible bar because its actions are bound to the cell that was selected before.
    if (bar_.get_visible()) {
        showActionBar();
    }
    if (taps_.registerTap(static_cast<int>(index), nowMicros)) {
        for (const auto& action : cellActions(index)) {
            // The action is found by its label, so renaming "View" where actions are built would
            // silently stop the double tap from opening the preview.
            if (action.label == "View") {
                action.run();
            }
        }
    }
}

void ImageRowWidget::showActionBar() {
    // The actions are replaced before the bar is shown, so it never appears with those of another
    // cell.
    bar_.setActions(cellActions(selectedCell_), compactImageActionBar(kRowWidth, true));
    bar_.show();
}

// Repeats the constructor's arithmetic and must stay in step with it. It resizes the views without
// writing to the block, which is why the drags can use it as a preview.
void ImageRowWidget::layoutCells(int split, int height) {
    const int available = kRowWidth - 8;
    const int first = available * split / 100;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setDisplaySize(i == 0 ? first : available - first, height);
    }
}

// Without an editor nothing is stored, and the cells keep the size the drag last gave them.
void ImageRowWidget::commitSplit(int percent) {
    if (embeds_.context().editor != nullptr) {
        commitImageRowSplit(*embeds_.context().editor, block_->id, percent);
    }
}

void ImageRowWidget::commitHeight(int height) {
    if (embeds_.context().editor != nullptr) {
        commitImageRowHeight(*embeds_.context().editor, block_->id, height);
    }
}

}  // namespace kestrova::media
