// The setup dialog in GTK3. The controls sit where the dialog template puts
// them, in dialog units of an 8-point font converted to pixels; the dialog
// runs in a nested main loop and ends only on its two buttons or a close.
#include "shell/setup.h"
#include "shell/setup_ids.h"

#include <gtk/gtk.h>

namespace {

struct SetupDialog {
    GtkWidget* videoMode;
    GtkWidget* fullscreen;
    GtkWidget* sampleRate;
    GtkWidget* music;
    SetupChoice* choice;
    int result;
};
SetupDialog Dialog;

// The template's font gives base units of 6 x 13 pixels: a dialog unit is
// 1.5 pixels across and 1.625 down.
int DluX(int x) { return (x * 6 + 2) / 4; }
int DluY(int y) { return (y * 13 + 4) / 8; }

// The 8-point font, and buttons and lists as tight as the template's boxes.
const char* const SetupCss =
    ".quillory-setup, .quillory-setup * { font-family: Sans; font-size: 8pt; }"
    ".quillory-setup button { min-height: 0; padding: 0 4px; }"
    ".quillory-setup button.default { border-color: #1c1c1c; }"
    ".quillory-setup combobox button { padding: 0 2px 0 4px; }"
    ".quillory-setup checkbutton { padding: 0; }";

void Place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int w, int h)
{
    gtk_widget_set_size_request(widget, DluX(w), DluY(h));
    gtk_fixed_put(GTK_FIXED(fixed), widget, DluX(x), DluY(y));
}

// A drop-down list of texts, right-aligned, with one entry selected.
GtkWidget* DropDownList(const char* const* texts, int count, int selected)
{
    GtkWidget* combo = gtk_combo_box_text_new();
    for (int i = 0; i < count; i++) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), texts[i]);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
    for (GList* c = cells; c; c = c->next) g_object_set(c->data, "xalign", 1.0f, NULL);
    g_list_free(cells);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selected);
    gtk_widget_set_focus_on_click(combo, FALSE);
    return combo;
}

GtkWidget* CheckBox(const char* mnemonic, bool checked)
{
    GtkWidget* box = gtk_check_button_new_with_mnemonic(mnemonic);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), checked);
    gtk_widget_set_focus_on_click(box, FALSE);
    return box;
}

GtkWidget* Label(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

void Setup_End(int result)
{
    Dialog.result = result;
    gtk_main_quit();
}

// Go!: the current selections become the caller's record.
void Setup_ReadChoice()
{
    const VideoMode& mode = VideoModes[gtk_combo_box_get_active(GTK_COMBO_BOX(Dialog.videoMode))];
    SetupChoice* choice = Dialog.choice;
    choice->width = mode.width;
    choice->height = mode.height;
    choice->fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Dialog.fullscreen)) ? 1 : 0;
    choice->music = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Dialog.music)) ? 1 : 0;
    choice->sampleRate = SampleRates[gtk_combo_box_get_active(GTK_COMBO_BOX(Dialog.sampleRate))].rate;
}

// Only the two buttons' commands end the dialog; changing a list or a box
// has no effect until Go!.
void Setup_Command(GtkWidget*, gpointer id)
{
    switch (GPOINTER_TO_INT(id)) {
    case SETUP_GO:
        Setup_ReadChoice();
        Setup_End(1);
        break;
    case SETUP_CANCEL:
        Setup_End(0);
        break;
    }
}

// The close box (and the window manager's Alt+F4) cancels.
gboolean Setup_Close(GtkWidget*, GdkEvent*, gpointer)
{
    Setup_End(0);
    return TRUE;
}

GtkWidget* Button(const char* mnemonic, int id)
{
    GtkWidget* button = gtk_button_new_with_mnemonic(mnemonic);
    g_signal_connect(button, "clicked", G_CALLBACK(Setup_Command), GINT_TO_POINTER(id));
    return button;
}

// Builds the dialog and shows it, Go! focused.
GtkWidget* Setup_Open(const char* caption)
{
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, SetupCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "quillory-setup");
    gtk_window_set_title(GTK_WINDOW(window), caption);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "delete-event", G_CALLBACK(Setup_Close), nullptr);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, DluX(165), DluY(151));
    gtk_container_add(GTK_CONTAINER(window), fixed);

    const char* modes[VideoModeCount];
    for (int i = 0; i < VideoModeCount; i++) modes[i] = VideoModes[i].text;
    const char* rates[SampleRateCount];
    for (int i = 0; i < SampleRateCount; i++) rates[i] = SampleRates[i].text;

    GtkWidget* go = Button("_Go!", SETUP_GO);
    GtkWidget* cancel = Button("Cancel", SETUP_CANCEL);
    Dialog.videoMode = DropDownList(modes, VideoModeCount, 4);
    Dialog.fullscreen = CheckBox("_Fullscreen", false);
    Dialog.sampleRate = DropDownList(rates, SampleRateCount, 2);
    Dialog.music = CheckBox("Play _music", true);
    // Group boxes first, so that the controls inside are drawn over them. A
    // list's template height includes its open list; closed it is one line.
    Place(fixed, gtk_frame_new("Video setup"), 7, 7, 151, 55);
    Place(fixed, gtk_frame_new("Audio setup"), 7, 67, 151, 55);
    Place(fixed, go, 27, 130, 50, 14);
    Place(fixed, cancel, 87, 130, 50, 14);
    Place(fixed, Dialog.videoMode, 13, 28, 139, 14);
    Place(fixed, Dialog.fullscreen, 13, 48, 47, 10);
    Place(fixed, Label("Video mode"), 13, 18, 38, 8);
    Place(fixed, Dialog.sampleRate, 13, 104, 139, 14);
    Place(fixed, Label("Sampling rate"), 13, 94, 43, 8);
    Place(fixed, Dialog.music, 13, 79, 49, 10);

    // Tab moves between the two buttons only; Go! has the focus and is the
    // default, so Enter presses it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = g_list_append(g_list_append(nullptr, go), cancel);
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_set_can_default(go, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), go);

    // A modal frame: the window manager offers moving and closing only.
    gtk_widget_realize(window);
    gdk_window_set_functions(gtk_widget_get_window(window),
                             (GdkWMFunction)(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(go);
    return window;
}

}  // namespace

// GTK's gtk-enable-animations, which the desktop's "reduce animation"
// switch sets.
bool Setup_ReducedMotion()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, NULL);
    return !animations;
}

int Setup_Show(const char* caption, SetupChoice* choice)
{
    // The demo formats numbers itself; keep the C locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return -1;

    Dialog = SetupDialog();
    Dialog.choice = choice;
    GtkWidget* window = Setup_Open(caption);
    gtk_main();

    // Take the dialog off the screen before anything else opens.
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    return Dialog.result;
}
