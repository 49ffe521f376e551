#include "features/thought_editor/view/ui/document_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "design/theme/app_theme_data.h"
#include "design/widgets/theme_runtime.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/code/logic/code_syntax.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/code/ui/code_highlighting.h"
#include "features/thought_editor/code/ui/code_syntax_tags.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/task_check_state.h"
#include "features/thought_editor/view/ui/buffer_retirement.h"
#include "features/thought_editor/view/ui/embed_widgets.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "features/thought_editor/view/ui/line_start_places.h"
#include "features/thought_editor/view/ui/paste_preparer.h"

namespace kestrova::thought_editor::view {

namespace {

std::string cssColour(design::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", design::redOf(c), design::greenOf(c),
                       design::blueOf(c), design::alphaOf(c) / 255.0);
}

}  // namespace

DocumentView::DocumentView(Editor& editor, DocumentViewHooks hooks)
    : editor_(editor), hooks_(std::move(hooks)), css_(Gtk::CssProvider::create()) {
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    set_left_margin(8);
    set_right_margin(8);
    set_top_margin(kTextTopMargin);
    set_bottom_margin(kTextBottomMargin);
    set_pixels_inside_wrap(kPixelsInsideWrap);
    get_style_context()->add_class("kv-document-view");
    get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (hooks_.inputGuard != nullptr) {
        hooks_.inputGuard->setClient(&inputClient_);
    }

    tags_ = std::make_unique<EditorTagTable>(get_buffer());
    EmbedCallbacks callbacks;
    callbacks.setTaskCompleted = [this](const std::string& id, bool completed) {
        if (auto block = editor_.document().byId(id)) {
            submit(taskCompletionRequests(*block, completed));
        }
    };
    callbacks.setTaskCancelled = [this](const std::string& id, bool cancelled) {
        if (auto block = editor_.document().byId(id)) {
            submit(taskCancellationRequests(*block, cancelled));
        }
    };
    callbacks.selectBlock = [this](const std::string& id) {
        auto request = std::make_shared<ChangeSelectionRequest>();
        request->selection = DocumentSelection{{id, 0}, {id, 1}};
        request->changeType = "placeCaret";
        grab_focus();
        submit({request});
    };
    callbacks.contentWidth = [this] { return contentWidth(); };
    callbacks.lineIndentOf = [this](const Block& block) { return tags_->leftMarginOf(block); };
    callbacks.textSizeOf = [this](const Block& block) {
        const auto& blocks = tags_->style().blocks;
        auto it = blocks.find(block.blockType());
        return it != blocks.end() ? it->second.fontSize : 16.0;
    };
    callbacks.createMediaWidget = hooks_.createMediaWidget;
    callbacks.updateMediaWidget = hooks_.updateMediaWidget;
    // No transcription runs on this platform.
    callbacks.transcribeAudio = [this](const std::string&) {
        if (hooks_.showMessage) {
            hooks_.showMessage("Coming soon to Linux");
        }
    };
    calculations_ = std::make_unique<formulas::TableCalculationController>();
    calculations_->syncDocument(editor_.document());
    tableOps_ = std::make_unique<formulas::TableEditorOperations>(
        editor_, formulas::TableEditorPorts{[this](const std::string& message, bool) {
                                                if (hooks_.showMessage) {
                                                    hooks_.showMessage(message);
                                                }
                                            },
                                            [] { return true; }, [this] { grab_focus(); }});
    tableHost_ = std::make_shared<InteractiveTableHost>();
    tableHost_->operations = tableOps_.get();
    tableHost_->calculationSessionFor = [this](const std::string& identity) {
        return calculations_->sessionFor(identity);
    };
    tableHost_->calculatorSettings = [this] { return calculatorSettings(); };
    tableHost_->openLink = [this](const std::string& url) { openLink(url); };
    tableHost_->contentWidth = [this] { return contentWidth(); };
    tableHost_->pickNote = hooks_.pickNoteLink;
    tableHost_->handleWikiLinkKey = hooks_.handleWikiLinkKey;
    tableHost_->inlineTargetChanged = hooks_.inlineTargetChanged;
    tableHost_->stylesheet = [this] { return tags_->style().sheet; };
    tableHost_->leaveTable = [this](const std::string& tableId) { leaveTable(tableId); };
    tableHost_->runHistory = hooks_.runHistory;
    callbacks.tableHost = tableHost_;
    embeds_ = std::make_unique<EmbedFactory>(std::move(callbacks));
    binding_ = std::make_unique<BufferBinding>(*this, *tags_, *embeds_);
    binding_->setSyntaxColours(
        [this](const Block& block, const Gtk::TextIter& start) { colourCode(block, start); });
    applyTheme();
    themeConnection_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        if (appliedThemeMode_ != static_cast<int>(design::ThemeRuntime::instance().mode())) {
            applyTheme();
        }
    });

    binding_->onLoaded([this] {
        const bool pasted = pasteCaret_.has_value();
        pasteCaret_.reset();
        // A paste's chrome was made with its events; its lines now stand where they go.
        if (pasted) {
            placeCodeChrome();
        } else {
            syncCodeChrome(nullptr);
        }
        placeSelectionFromModel();
        if (pasted && is_focus()) {
            revealCaret();
        }
    });
    binding_->load(editor_.document());
    syncCodeChrome(nullptr);
    placeSelectionFromModel();
    listener_ = editor_.addListener(
        [this](const std::vector<ChangeEvent>& events) { onEditorChanged(events); });

    GtkTextBuffer* buffer = get_buffer()->gobj();
    insertHandler_ = g_signal_connect(buffer, "insert-text", G_CALLBACK(&onInsertText), this);
    deleteHandler_ = g_signal_connect(buffer, "delete-range", G_CALLBACK(&onDeleteRange), this);
    markHandler_ = g_signal_connect(buffer, "mark-set", G_CALLBACK(&onMarkSet), this);
    beginActionHandler_ = g_signal_connect(buffer, "begin-user-action",
                                           G_CALLBACK(+[](GtkTextBuffer*, gpointer self) {
                                               ++static_cast<DocumentView*>(self)->userActionDepth_;
                                           }),
                                           this);
    endActionHandler_ =
        g_signal_connect(buffer, "end-user-action", G_CALLBACK(+[](GtkTextBuffer*, gpointer self) {
                             auto* view = static_cast<DocumentView*>(self);
                             if (view->userActionDepth_ > 0 && --view->userActionDepth_ == 0) {
                                 view->submitHeldDelete();
                             }
                         }),
                         this);
    GtkTextView* text = gobj();
    g_signal_connect(text, "preedit-changed",
                     G_CALLBACK(+[](GtkTextView*, gchar* preedit, gpointer self) {
                         static_cast<DocumentView*>(self)->onPreeditChanged(preedit ? preedit : "");
                     }),
                     this);
    g_signal_connect(text, "copy-clipboard", G_CALLBACK(+[](GtkTextView* v, gpointer self) {
                         g_signal_stop_emission_by_name(v, "copy-clipboard");
                         static_cast<DocumentView*>(self)->copySelection(false);
                     }),
                     this);
    g_signal_connect(text, "cut-clipboard", G_CALLBACK(+[](GtkTextView* v, gpointer self) {
                         g_signal_stop_emission_by_name(v, "cut-clipboard");
                         static_cast<DocumentView*>(self)->copySelection(true);
                     }),
                     this);
    g_signal_connect(text, "paste-clipboard", G_CALLBACK(+[](GtkTextView* v, gpointer self) {
                         g_signal_stop_emission_by_name(v, "paste-clipboard");
                         static_cast<DocumentView*>(self)->pasteClipboard();
                     }),
                     this);
    followCaretMoves();
    signal_draw().connect(sigc::mem_fun(*this, &DocumentView::drawUnderlays), false);
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &DocumentView::linkTooltip));
    if (hooks_.linkHovered) {
        add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
        signal_motion_notify_event().connect(sigc::mem_fun(*this, &DocumentView::reportLinkHover),
                                             false);
        signal_leave_notify_event().connect(
            [this](GdkEventCrossing* event) {
                if (event->detail != GDK_NOTIFY_INFERIOR) {
                    hooks_.linkHovered(nullptr, Gdk::Rectangle(), false);
                }
                return false;
            },
            false);
    }
    lineStarts_ = std::make_unique<LineStartPlaces>(*this);
    signal_draw().connect(sigc::mem_fun(*this, &DocumentView::drawOverlays), true);
    if (hooks_.dropFiles) {
        acceptFileDrops();
    }
}

void DocumentView::dropLinks(const std::string& links, double x, double y) {
    if (links.empty()) {
        return;
    }
    std::vector<RequestPtr> requests;
    if (const auto at = positionAt(x, y)) {
        auto caret = std::make_shared<ChangeSelectionRequest>();
        caret->selection = DocumentSelection::collapsed(*at);
        requests.push_back(caret);
    }
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    paste->text = links;
    paste->parseMarkdown = true;
    requests.push_back(paste);
    submit(requests);
}

void DocumentView::acceptFileDrops() {
    // Ours come first, so a file manager's drag (which also offers text) lands as files.
    std::vector<GtkTargetEntry> ours;
    ours.push_back({const_cast<gchar*>("text/uri-list"), 0, kDropUris});
    for (const char* mime : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/tiff",
                             "image/heic", "image/heif", "image/bmp", "image/x-icon"}) {
        ours.push_back({const_cast<gchar*>(mime), 0, kDropImage});
    }
    GtkWidget* widget = GTK_WIDGET(gobj());
    GtkTargetList* list = gtk_target_list_new(ours.data(), static_cast<guint>(ours.size()));
    if (GtkTargetList* existing = gtk_drag_dest_get_target_list(widget)) {
        gint count = 0;
        GtkTargetEntry* table = gtk_target_table_new_from_list(existing, &count);
        gtk_target_list_add_table(list, table, static_cast<guint>(count));
        gtk_target_table_free(table, count);
    }
    gtk_drag_dest_set_target_list(widget, list);
    gtk_target_list_unref(list);
    g_signal_connect(widget, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget* w, GdkDragContext* context, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time, gpointer self) {
                         if (info != kDropUris && info != kDropImage) {
                             return;  // text: the view's own drop
                         }
                         g_signal_stop_emission_by_name(w, "drag-data-received");
                         auto* view = static_cast<DocumentView*>(self);
                         DroppedFiles files;
                         if (info == kDropUris) {
                             std::string links;
                             gchar** uris = gtk_selection_data_get_uris(data);
                             for (gchar** u = uris; u != nullptr && *u != nullptr; ++u) {
                                 if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                                     files.paths.emplace_back(path);
                                     g_free(path);
                                 } else {
                                     links += (links.empty() ? "" : "\n") + std::string(*u);
                                 }
                             }
                             g_strfreev(uris);
                             if (files.paths.empty()) {
                                 // Web links dragged from a browser land as text, as before.
                                 gtk_drag_finish(context, !links.empty(), FALSE, time);
                                 view->dropLinks(links, x, y);
                                 return;
                             }
                         } else {
                             gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
                             files.imageMimeType = target != nullptr ? target : "";
                             g_free(target);
                             const gint length = gtk_selection_data_get_length(data);
                             const guchar* raw = gtk_selection_data_get_data(data);
                             if (raw != nullptr && length > 0) {
                                 files.imageBytes.assign(raw, raw + length);
                             }
                         }
                         gtk_drag_finish(context, TRUE, FALSE, time);
                         view->hooks_.dropFiles(std::move(files), view->positionAt(x, y));
                     }),
                     this);
}

DocumentView::~DocumentView() {
    *alive_ = false;
    attachWidgets_.disconnect();
    placeFooter_.disconnect();
    placeHeader_.disconnect();
    if (spotlightTick_ != 0) {
        remove_tick_callback(spotlightTick_);
    }
    revealUserScroll_.disconnect();
    if (revealTick_ != 0) {
        remove_tick_callback(revealTick_);
    }
    if (hooks_.inputGuard != nullptr && hooks_.inputGuard->client() == &inputClient_) {
        hooks_.inputGuard->setClient(nullptr);
    }

    tableHost_.reset();  // tables that outlive this body see no host
    themeConnection_.disconnect();
    editor_.removeListener(listener_);
    GtkTextBuffer* buffer = get_buffer()->gobj();
    for (gulong id :
         {insertHandler_, deleteHandler_, markHandler_, beginActionHandler_, endActionHandler_}) {
        g_signal_handler_disconnect(buffer, id);
    }
    // A long note's buffer is freed after the page has gone, a slice per idle turn.
    retireBuffer(get_buffer());
}

void DocumentView::applyTheme() {
    const auto mode = design::ThemeRuntime::instance().mode();
    appliedThemeMode_ = static_cast<int>(mode);
    const auto theme = design::buildAppThemeData(mode);
    const bool touch = design::ThemeRuntime::densityOf(*this) == design::AppDensity::touch;
    auto style = editorTextStyleFor(theme, touch);
    const bool sameMargins = sameLineMargins(style, tags_->style());
    tags_->applyStyle(std::move(style));
    for (const auto& [id, chrome] : chromes_) {
        chrome->setLook(tags_->style().codeChrome);
    }
    // Runs and code colours are tags per look: lines take the new theme's ones. A plain line's
    // tags changed their looks in place, unless its margin tag must change too.
    binding_->retagAll(!sameMargins);
    const auto& s = tags_->style();
    css_->load_from_data(fmt::format(
        ".kv-document-view, .kv-document-view text {{ background-color: transparent; color: {}; "
        "caret-color: {}; font-family: \"{}\"; font-size: 12pt; }}\n"
        ".kv-document-view text selection {{ background-color: {}; color: {}; }}\n"
        ".kv-document-view .kv-math-chip {{ font-family: \"{}\"; padding: 0 3px; }}\n",
        cssColour(s.text), cssColour(theme.scheme.onSurface), s.textFamily, cssColour(s.selection),
        cssColour(s.text), s.monoFamily));
    queue_draw();
}

int DocumentView::contentWidth() const {
    const int width = get_allocated_width() - get_left_margin() - get_right_margin() - 4;
    return std::max(0, width);
}

void DocumentView::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::TextView::get_preferred_width_vfunc(minimum, natural);
    // Rules and tables are as wide as the view was last given, and the view's own request
    // includes them: a pane made narrower could never shrink the view again (its text ran past
    // the pane's edge). Wrapped text fits any width; the embeds follow the new width after it.
    constexpr int kNarrowestText = 120;
    minimum = std::min(minimum, get_left_margin() + get_right_margin() + kNarrowestText);
    natural = std::max(natural, minimum);
}

void DocumentView::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::TextView::get_preferred_height_vfunc(minimum, natural);
    // Only at full height in an outer scroller: a view that scrolls itself is given the
    // scroller's height whatever it asks.
    if (!binding_ || !binding_->revealing() ||
        !const_cast<DocumentView*>(this)->outerScroller().adjustment) {
        revealHeight_ = 0;  // the last segment shown asks the text's own height again
        return;
    }
    // The first ask is the text's own: before its first allocation the lines' heights are
    // guesses, and more had GTK lay out the caret's segment too in the first frame. Then the
    // view asks what the held segments will take, guessed from a shown segment of theirs (at
    // least a step), so its allocation changes a few times in all; below the text that stays
    // blank until the segments fill it. A guess well off (an edit) is taken again.
    if (revealHeight_ == 0) {
        revealHeight_ = natural;
    } else {
        int held = 0;
        if (const auto sample = binding_->heldSample(); sample && sample->second > 0) {
            int y = 0;
            int height = 0;
            auto* self = const_cast<DocumentView*>(this);
            self->get_line_yrange(self->get_buffer()->get_iter_at_line(sample->first), y, height);
            held = static_cast<int>(
                std::min<double>(static_cast<double>(height) / static_cast<double>(sample->second) *
                                     static_cast<double>(binding_->heldChars()),
                                 std::numeric_limits<int>::max() / 4));
        }
        const int ahead = natural + std::max(kRevealHeightStep, held);
        if (natural > revealHeight_ || revealHeight_ > ahead + 2 * kRevealHeightStep) {
            revealHeight_ = ahead;
        }
    }
    minimum = std::max(minimum, revealHeight_);
    natural = revealHeight_;
}

void DocumentView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::TextView::on_size_allocate(allocation);
    if (footer_ != nullptr || roomBelowText_ > 0) {
        placeFooter();
    }
    if (header_ != nullptr) {
        placeHeader();
    }
    if (allocation.get_width() != lastWidth_) {
        lastWidth_ = allocation.get_width();
        // Full-width embeds follow on the next turn (resizing inside an allocation is ignored).
        Glib::signal_idle().connect_once([this, alive = alive_] {
            if (!*alive) {
                return;
            }
            for (Gtk::Widget* child : get_children()) {
                if (dynamic_cast<FullWidthEmbed*>(child) != nullptr ||
                    dynamic_cast<InteractiveTable*>(child) != nullptr ||
                    dynamic_cast<FormulaScroller*>(child) != nullptr) {
                    child->queue_resize();
                }
            }
            // Re-wrapped at the new width the text can be taller or shorter than the height it
            // was given, and GTK drops the resize the re-wrap asks for inside the allocation:
            // taller, its last lines stayed cut off; shorter, the outer scroller went on
            // showing the empty rest of the old height (blank below a long paragraph's end).
            // (A view that scrolls itself is given its scroller's height whatever it holds.)
            int minimumHeight = 0, naturalHeight = 0;
            get_preferred_height_for_width(get_allocated_width(), minimumHeight, naturalHeight);
            if (minimumHeight != get_allocated_height() && outerScroller().adjustment) {
                queue_resize();
            }
            placeCodeChrome();
        });
    }
}

bool DocumentView::submit(const std::vector<RequestPtr>& requests) {
    flushSelection();
    try {
        editor_.execute(requests);
        return true;
    } catch (const UnhandledRequestError&) {
        return false;
    } catch (const std::exception& e) {
        g_warning("edit request failed: %s", e.what());
        return false;
    }
}

void DocumentView::onPreeditChanged(const std::string& preedit) {
    const bool started = preedit_.empty() && !preedit.empty();
    preedit_ = preedit;
    if (started) {
        const int line = get_buffer()->get_insert()->get_iter().get_line();
        if (line < static_cast<int>(binding_->size())) {
            composingBlock_ = binding_->idAtLine(line);
        }
        return;
    }
    if (!preedit_.empty()) {
        return;
    }
    // The composition ended: the block under it catches up with the model.
    composingBlock_.reset();
    if (deferredComposingChange_) {
        deferredComposingChange_ = false;
        std::vector<ChangeEvent> events;
        ChangeEvent changed;
        changed.type = ChangeType::NodeChanged;
        changed.nodeId = deferredBlock_;
        events.push_back(changed);
        binding_->apply(editor_.document(), events);
        placeSelectionFromModel();
    }
}

void DocumentView::onEditorChanged(const std::vector<ChangeEvent>& given) {
    // While an input method composes, the block under the composition keeps its text: a change
    // to it (a remote edit, an AI edit) is shown once the composition ends.
    // Filtered in a copy only then: a paste's events (one per line) are not copied otherwise.
    std::vector<ChangeEvent> kept;
    const bool filter = composing() && composingBlock_;
    const std::vector<ChangeEvent>& events = filter ? kept : given;
    if (filter) {
        kept = given;
        std::erase_if(kept, [this](const ChangeEvent& e) {
            if (e.type == ChangeType::NodeChanged && e.nodeId == *composingBlock_) {
                deferredComposingChange_ = true;
                deferredBlock_ = e.nodeId;
                return true;
            }
            return false;
        });
    }
    // The long runs of inserts among the events, taken whole (their places hold only for the
    // events as given).
    const auto runs = filter ? std::span<const InsertedRun>() : editor_.insertedRuns();
    bool content = false;
    bool selection = false;
    for (const auto& e : events) {
        content = content || e.type != ChangeType::SelectionChanged;
        selection = selection || e.type == ChangeType::SelectionChanged;
        if (content && selection) {
            break;
        }
    }
    if (selection && !content && hooks_.selectionChanged) {
        hooks_.selectionChanged();
    }
    if (content) {
        // Formula values first, so the tables draw the values of this very edit.
        calculations_->syncAfterEdit(editor_.document(), events, runs);
        pasteCaret_.reset();
        binding_->apply(editor_.document(), events, runs);
        if (binding_->pasteFrontier()) {
            pasteCaret_ = editor_.selection();
        }
        syncCodeChrome(&events, runs);
        if (hooks_.documentChanged) {
            hooks_.documentChanged();
        }
    }
    if (composing()) {
        return;  // the caret stays where the composition is
    }
    placeSelectionFromModel();
    tablesFollowSelection();
    scheduleCalculatorRefresh();
    // The keyboard's widget of its window, also while another window is in front. The caret of
    // a paste still filling is revealed once it has its place.
    if (content && is_focus() && !pasteCaret_) {
        revealCaret();
    }
}

std::optional<DocumentSelection> DocumentView::bufferSelection() const {
    auto buffer = const_cast<DocumentView*>(this)->get_buffer();
    auto base = binding_->positionAt(buffer->get_selection_bound()->get_iter());
    auto extent = binding_->positionAt(buffer->get_insert()->get_iter());
    if (!base || !extent) {
        return std::nullopt;
    }
    return DocumentSelection{*base, *extent};
}

void DocumentView::placeSelectionFromModel() {
    selectionDirty_ = false;
    const auto& selection = editor_.selection();
    if (!selection) {
        return;
    }
    const auto& doc = editor_.document();
    if (pasteCaret_ && *pasteCaret_ == *selection &&
        binding_->pendingHolds(selection->extent.nodeId)) {
        // The end of a long paste still filling: the caret waits at the filled part's end (and
        // goes to its place once the rest is in), so the paste's first frame shows its top.
        if (auto frontier = binding_->pasteFrontier()) {
            ++placingSelection_;
            get_buffer()->place_cursor(binding_->lineRange(*frontier).second);
            --placingSelection_;
        }
        return;
    }
    auto extent = binding_->iterAt(selection->extent, doc.indexOf(selection->extent.nodeId));
    auto base = binding_->iterAt(selection->base, doc.indexOf(selection->base.nodeId));
    if ((!extent || !base) && binding_->loading()) {
        // A caret sent below what a long load or paste has shown yet (a find jump, a restored
        // caret).
        binding_->finishLoading();
        extent = binding_->iterAt(selection->extent, doc.indexOf(selection->extent.nodeId));
        base = binding_->iterAt(selection->base, doc.indexOf(selection->base.nodeId));
    }
    if (!extent || !base) {
        return;
    }
    // A table draws its own cell selection: the text view's selection colour over its anchor
    // tinted the whole grid while a cell was edited.
    if (selection->base.nodeId == selection->extent.nodeId) {
        if (const auto block = doc.byId(selection->base.nodeId);
            block && block->kind == BlockKind::Table) {
            extent = base = binding_->iterAt({block->id, 0}, doc.indexOf(block->id));
            if (!extent) {
                return;
            }
        }
    }
    auto buffer = get_buffer();
    if (buffer->get_insert()->get_iter() == *extent &&
        buffer->get_selection_bound()->get_iter() == *base) {
        // Already there (typing moves the caret with the text): a placement lays out the caret's
        // paragraph at once for the input method's cursor spot, and the edit's own relayout on
        // idle then lays it out again, a cost that grew with the paragraph's length.
        return;
    }
    ++placingSelection_;
    buffer->select_range(*extent, *base);
    --placingSelection_;
}

void DocumentView::flushSelection() {
    if (!selectionDirty_) {
        return;
    }
    selectionDirty_ = false;
    auto selection = bufferSelection();
    if (!selection || selection == editor_.selection()) {
        return;
    }
    auto request = std::make_shared<ChangeSelectionRequest>();
    request->selection = selection;
    request->changeType = "placeCaret";
    request->reason = "userInteraction";
    try {
        editor_.execute(request);
    } catch (const std::exception& e) {
        g_warning("selection update failed: %s", e.what());
    }
}

void DocumentView::onMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark,
                             gpointer self) {
    auto* view = static_cast<DocumentView*>(self);
    if (view->binding_->applying() || view->placingSelection_ > 0) {
        return;
    }
    if (mark != gtk_text_buffer_get_insert(buffer) &&
        mark != gtk_text_buffer_get_selection_bound(buffer)) {
        return;
    }
    view->revealSpotlight();  // the user moved the selection: the spotlight has done its work
    if (!view->selectionDirty_) {
        view->selectionDirty_ = true;
        // Others reading the editor's selection see it after this main-loop turn.
        Glib::signal_idle().connect_once([view, alive = view->alive_] {
            if (*alive) {
                view->flushSelection();
            }
        });
    }
}

void DocumentView::colourCode(const Block& block, const Gtk::TextIter& start) {
    // The stored language, else the one the chrome detected; none colours nothing.
    std::string language;
    if (block.metadata.contains("codeLanguage") && block.metadata["codeLanguage"].is_string()) {
        language = block.metadata["codeLanguage"].get<std::string>();
    } else if (auto found = detectedLanguages_.find(block.id); found != detectedLanguages_.end()) {
        language = found->second;
    }
    if (language.empty()) {
        return;
    }
    const auto spans = code::highlight(block.text.toUtf8(), language);
    if (spans.empty()) {
        return;
    }
    const auto runs = code::codeSyntaxRuns(
        spans, block.text.length(),
        tags_->style().dark ? design::Brightness::dark : design::Brightness::light);
    code::applyCodeSyntaxTags(get_buffer(), start, block.text.text, runs);
}

void DocumentView::setDropLine(std::optional<double> y) {
    dropLine_ = y;
    queue_draw();
}

}  // namespace kestrova::thought_editor::view
