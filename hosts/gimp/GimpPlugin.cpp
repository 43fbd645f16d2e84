// lustrane7-gimp: GIMP 2.10's plug-in program for Lustrane 7. It plays the
// editor's side of the plug-in interface over libgimp: loads
// lustrane7-plugin.so from its own folder and runs its selectors on the
// drawable and the image's selection.
//
// Procedures: plug-in-lustrane7-dialog, "Lustrane 7..." in <Image>/Filters/Lustrane 7
// (the filter window; Repeat renders the last OK's setting without it), and
// plug-in-lustrane7 (run mode, image, drawable, setting name) for scripts.

#include "hosts/common/HostPixels.h"
#include "hosts/common/HostSession.h"
#include "hosts/common/SettingDescriptor.h"
#include "hosts/gimp/GimpLayer.h"
#include "plugin/FilterGlobals.h"
#include "plugin/PluginParameters.h"

#include <libgimp/gimp.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace lustrane::hosts;
namespace plugin = lustrane::plugin;

namespace {

// Also the key under which GIMP keeps the last setting, written by render and read by lastValues.
const char* const kDialogProcedure = "plug-in-lustrane7-dialog";
const char* const kScriptProcedure = "plug-in-lustrane7";

// /proc/self/exe links to the running program, so the folder is found whatever the working
// directory is: /a/b/lustrane7-gimp gives /a/b.
std::string ownFolder() {
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for the zero written below.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    const std::string p = path;
    return p.substr(0, p.rfind('/'));
}

// GIMP calls this to learn the procedures, not to run them. Both share one parameter table: the
// dialog procedure is installed with the first 3 entries, the script procedure with all 4, so just
// the latter takes a setting name. "RGB*, GRAY*" admits images with or without alpha and leaves
// indexed ones out.
void query() {
    static const GimpParamDef common[] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"), const_cast<gchar*>("The run mode")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
        {GIMP_PDB_STRING, const_cast<gchar*>("setting"),
         const_cast<gchar*>("The setting: \"Category, Name\", \"Name\" or an effect's name (\"Brick Wall\")")},
    };
    gimp_install_procedure(kDialogProcedure, "Lustrane 7: 33 image effects in the filter window",
                           "Opens the Lustrane 7 filter window over the layer and the selection; OK writes the "
                           "effect into the layer.",
                           "Vantroke", "Vantroke", "2026", "Lustrane 7...", "RGB*, GRAY*", GIMP_PLUGIN, 3, 0,
                           common, nullptr);
    gimp_plugin_menu_register(kDialogProcedure, "<Image>/Filters/Lustrane 7");
    // The null menu label keeps this procedure out of the menus; scripts call it by name.
    gimp_install_procedure(kScriptProcedure, "Lustrane 7: render a setting without the window",
                           "Renders a Lustrane 7 setting, found as lustrane7 -s: finds it, over the layer and "
                           "the selection.",
                           "Vantroke", "Vantroke", "2026", nullptr, "RGB*, GRAY*", GIMP_PLUGIN, 4, 0, common,
                           nullptr);
}

// The default is success without a message. A message, when there is one, becomes the procedure's
// second return value.
struct Outcome {
    GimpPDBStatusType status = GIMP_PDB_SUCCESS;
    std::string message;
};

// The parameters recorded at the last OK in the window.
bool lastValues(DescriptorEntries& entries) {
    // GIMP holds these bytes while it runs, so they outlive this process, which ends after each
    // call. Size 0 means nothing has been stored yet.
    const gint size = gimp_get_data_size(kDialogProcedure);
    if (size <= 0)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    gimp_get_data(kDialogProcedure, bytes.data());
    entries = deserialiseDescriptor(bytes);
    // A run that recorded nothing stores a bare header, which counts as having no last setting.
    return !entries.empty();
}

// A cancel carries no message, so GIMP gets the status alone.
Outcome outcomeOf(int result) {
    switch (result) {
    case 0:
        return {};
    case 1:
        return {GIMP_PDB_CANCEL, {}};
    case -108:
        return {GIMP_PDB_EXECUTION_ERROR, "Lustrane 7 ran out of memory while rendering the effect"};
    default:
        return {GIMP_PDB_EXECUTION_ERROR, "Lustrane 7 could not render the effect"};
    }
}

// Sets the run's recorded parameters and window; false with the refusal in outcome.
bool prepare(HostSession& session, const char* procedure, GimpRunMode mode, const char* setting, Outcome& outcome) {
    // The script procedure looks its setting up by name and shows no window, whatever the run
    // mode. The dialog procedure skips the window when the mode is not interactive and a last
    // setting exists.
    DescriptorEntries entries;
    if (std::string(procedure) == kScriptProcedure) {
        const std::string name = setting ? setting : "";
        if (!descriptorFromSetting(name, entries)) {
            outcome = {GIMP_PDB_EXECUTION_ERROR,
                       "Lustrane 7 has no setting named \"" + nameForMessage(name) + "\""};
            return false;
        }
        session.setDescriptor(entries, false);
        return true;
    }
    const bool recorded = lastValues(entries);
    if (mode == GIMP_RUN_INTERACTIVE || !recorded) {
        // The window opens on the last setting (Re-Show), else on its own; the
        // record takes the setting of its OK.
        session.setDescriptor(entries, true);
        const gint32 display = gimp_default_display();
        // Without a display there is no window to sit over, and the session keeps its default of
        // 0.
        if (display > 0)
            session.setHostWindow(gimp_display_get_window_handle(display));
    } else {
        session.setDescriptor(entries, false);
    }
    return true;
}

// Whether some pixel of the layer is not fully opaque: a shape an effect can draw around.
bool hasTransparency(const HostLayer& layer) {
    if (!layer.alpha)
        return false;
    // Full opacity in the plug-in's scale: 16-bit samples end at 32768, not 65535.
    const std::uint32_t full = layer.elementSize == 2 ? 32768 : 255;
    for (std::int32_t y = 0; y < layer.height; ++y)
        for (std::int32_t x = 0; x < layer.width; ++x) {
            // Alpha is read as the fourth sample, after three colour planes: byte 3 of the pixel
            // with 8 bits, byte 6 with 16.
            const std::uint8_t* p = layer.at(x, y) + std::size_t(3 * layer.elementSize);
            std::uint16_t a = p[0];
            if (layer.elementSize == 2)
                std::memcpy(&a, p, 2);
            if (a != full)
                return true;
        }
    return false;
}

// What the filter did not do that a person would expect it to: an effect that
// draws around a selection finds none on the layer.
void tellWhatDidNotHappen(const HostSession& session, const HostLayer& layer, bool changed) {
    // Says nothing when pixels changed, or when a selection or transparency gave the effect a
    // shape to draw around.
    if (changed || !layer.selection.empty() || hasTransparency(layer))
        return;
    // Read after the run, because the person may have chosen another effect in the window than the
    // one it opened on.
    const SettingEffect effect = settingEffect(session.recordedDescriptor());
    if (effect.drawsAroundShape)
        gimp_message((effect.name + " draws around a selection; this layer has none, left as it is").c_str());
}

// Refusals come first, then reading, the run and the writing back. The drawable is written in one
// place near the end, so each earlier return leaves the image as it was.
Outcome render(const char* procedure, GimpRunMode mode, gint32 image, gint32 drawable, const char* setting) {
    const std::string refusal = gimp::refusalOf(image, drawable);
    if (!refusal.empty())
        return {GIMP_PDB_EXECUTION_ERROR, refusal};
    const std::string folder = ownFolder();
    // Checked before the plug-in is loaded, so the message can name the missing program instead of
    // a failed render.
    if (lustrane::plugin::locateFilterApplicationFrom(folder).empty())
        return {GIMP_PDB_EXECUTION_ERROR, "lustrane7 not found: install the plug-in again with the path of "
                                          "lustrane7, or set LUSTRANE_SERVER_PATH"};
    const std::string library = folder + "/lustrane7-plugin.so";
    // Has to come before prepare, which may look a setting up by name.
    findPresetsAsTheApplication(library);
    // Two copies are kept: pixels in GIMP's format for writing back, and layer in the plug-in's
    // scale for the run.
    HostPixels pixels = gimp::readPixels(image, drawable);
    HostLayer layer = pluginLayerFrom(pixels);
    gimp::readSelection(image, drawable, layer);
    if (selectionMissesLayer(layer))
        return {GIMP_PDB_EXECUTION_ERROR, kSelectionMissesLayer};
    // The document's name as the window shows it: the file's, else GIMP's name of the image.
    gchar* file = gimp_image_get_filename(image);
    // Both calls return a new string that is freed below; g_free accepts null, so an image without
    // a file needs no extra case.
    gchar* name = file ? g_path_get_basename(file) : gimp_image_get_name(image);
    if (name)
        hostSettings().documentName = plugin::utf8ToUtf16(name);
    g_free(name);
    g_free(file);
    // The session keeps a reference to layer, which is declared before it and so outlives it.
    HostSession session(layer);
    session.setHostName("GIMP");
    session.showAsGrey(pixels.colourPlanes == 1);
    Outcome outcome;
    if (!prepare(session, procedure, mode, setting, outcome))
        return outcome;
    // Stays loaded until render returns, since session.run calls into it.
    PluginLibrary plugin(library);
    if (!plugin.entry)
        return {GIMP_PDB_EXECUTION_ERROR, plugin.error};
    gimp_progress_init("Lustrane 7");
    session.onProgress = [](std::int32_t done, std::int32_t total) {
        gimp_progress_update(total > 0 ? double(done) / double(total) : 0.0);
    };
    session.onMessage = [](const char* text, const char*) { gimp_message(text); };
    const int result = session.run(plugin.entry);
    gimp_progress_end();
    outcome = outcomeOf(result);
    // A cancel or an error leaves before the layer is taken back: the drawable keeps its pixels,
    // and the stored last setting is not replaced.
    if (result != 0)
        return outcome;
    // The comparison is made in GIMP's own format, after takeBack, so a run that changes no sample
    // writes nothing and adds no undo step.
    const std::vector<std::uint8_t> before = pixels.samples;
    takeBack(layer, pixels);
    const bool changed = pixels.samples != before;
    if (changed)
        gimp::writePixels(image, drawable, pixels);
    tellWhatDidNotHappen(session, layer, changed);
    // Just the dialog procedure stores its setting, so a script's run does not alter what Repeat
    // renders.
    if (std::string(procedure) == kDialogProcedure) {
        const std::vector<std::uint8_t> bytes = serialiseDescriptor(session.recordedDescriptor());
        gimp_set_data(kDialogProcedure, bytes.data(), guint32(bytes.size()));
    }
    // A non-interactive caller flushes the displays itself, once its own work is done.
    if (mode != GIMP_RUN_NONINTERACTIVE)
        gimp_displays_flush();
    return outcome;
}

void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturnVals, GimpParam** returnVals) {
    // GIMP reads the returned array after this function has ended, so the values and the message
    // text have to be static.
    static GimpParam values[2];
    static std::string message;
    *nreturnVals = 1;
    *returnVals = values;
    values[0].type = GIMP_PDB_STATUS;
    // Run mode, image and drawable are required; the setting name is read only when a fourth
    // parameter came.
    if (nparams < 3) {
        values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    // Comes before render, because reading and writing pixels goes through GEGL buffers.
    gegl_init(nullptr, nullptr);
    const auto mode = static_cast<GimpRunMode>(param[0].data.d_int32);
    const char* setting = nparams > 3 ? param[3].data.d_string : nullptr;
    const Outcome outcome = render(name, mode, param[1].data.d_image, param[2].data.d_drawable, setting);
    values[0].data.d_status = outcome.status;
    if (!outcome.message.empty()) {
        // Copied into the static string, because outcome is destroyed on return while d_string
        // still points at the text.
        message = outcome.message;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = message.data();
        *nreturnVals = 2;
    }
}

} // namespace

// The two null entries are the init and quit hooks, which this program does not use.
const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

// Expands to the program's main, which hands PLUG_IN_INFO to libgimp; from there GIMP decides
// whether query or run is called.
MAIN()
