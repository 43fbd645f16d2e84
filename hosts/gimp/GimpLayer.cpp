/*
 * Copies a drawable's pixels and the image's selection out of GEGL buffers into packed memory, and
 * merges changed pixels back. refusalOf is asked first, because the reading code knows just grey
 * and RGB at 8 or 16 bits. readSelection needs a layer whose size and element size are already
 * set. Pixels keep GIMP's own format in both directions, while the selection is brought to the
 * plug-in's scale here.
 */
#include "hosts/gimp/GimpLayer.h"

#include "app/codecs/SampleScaling.h"

#include <libgimp/gimp.h>

#include <cstring>

namespace lustrane::hosts::gimp {

namespace {

// Any other precision is treated as 8-bit, which holds once refusalOf has turned the rest away.
bool isSixteenBit(std::int32_t image) {
    const GimpPrecision p = gimp_image_get_precision(image);
    return p == GIMP_PRECISION_U16_LINEAR || p == GIMP_PRECISION_U16_GAMMA;
}

// Selection values as stored: a linear mask of the image's depth.
const Babl* maskFormat(bool sixteen) {
    // "Y" is linear, so partial values come through as stored; a gamma-coded format would shift a
    // half-selected pixel.
    return babl_format(sixteen ? "Y u16" : "Y u8");
}

void toPluginScale(std::vector<std::uint8_t>& bytes) {
    auto* v = reinterpret_cast<std::uint16_t*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size() / 2; ++i)
        v[i] = fileToModel16(v[i]);
}

} // namespace

void readSelection(std::int32_t image, std::int32_t drawable, HostLayer& layer) {
    // The selection vector stays empty, which is how HostLayer says that nothing is selected.
    if (gimp_selection_is_empty(image))
        return;
    // The selection covers the image, the layer only its own rectangle. A 100 x 50 layer at (30,
    // 20) reads the mask from (30, 20), so that point becomes the first selection sample.
    gint ox = 0, oy = 0;
    gimp_drawable_offsets(drawable, &ox, &oy);
    GeglBuffer* mask = gimp_drawable_get_buffer(gimp_image_get_selection(image));
    layer.selection.assign(std::size_t(layer.width) * std::size_t(layer.height) * std::size_t(layer.elementSize), 0);
    const GeglRectangle area = {ox, oy, layer.width, layer.height};
    // Parts of the layer that lie outside the image have no mask; GEGL_ABYSS_NONE fills them with
    // 0, not selected.
    gegl_buffer_get(mask, &area, 1.0, maskFormat(layer.elementSize == 2), layer.selection.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(mask);
    if (layer.elementSize == 2)
        toPluginScale(layer.selection);
}

std::string refusalOf(std::int32_t image, std::int32_t drawable) {
    // Asked before the precision, because an indexed image has 8-bit samples and would pass that
    // test.
    if (gimp_image_base_type(image) == GIMP_INDEXED)
        return "Lustrane 7 works on RGB or grey images, not indexed ones: convert the image to RGB or grey "
               "first (Image > Mode)";
    switch (gimp_image_get_precision(image)) {
    case GIMP_PRECISION_U8_LINEAR:
    case GIMP_PRECISION_U8_GAMMA:
    case GIMP_PRECISION_U16_LINEAR:
    case GIMP_PRECISION_U16_GAMMA:
        break;
    default:
        return "Lustrane 7 works on 8- and 16-bit RGB or grey images: convert the image's precision first";
    }
    // A group's pixels are made from its layers; GIMP takes nothing written into it.
    if (gimp_item_is_group(drawable))
        return "Lustrane 7 cannot draw into a layer group: choose one of the group's layers";
    return {};
}

HostPixels readPixels(std::int32_t image, std::int32_t drawable) {
    HostPixels pixels;
    pixels.width = gimp_drawable_width(drawable);
    pixels.height = gimp_drawable_height(drawable);
    pixels.colourPlanes = gimp_drawable_is_gray(drawable) ? 1 : 3;
    pixels.alpha = gimp_drawable_has_alpha(drawable);
    pixels.elementSize = isSixteenBit(image) ? 2 : 1;
    pixels.allocate();
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
    const GeglRectangle area = {0, 0, pixels.width, pixels.height};
    // Reads in the drawable's own format, so no colour conversion changes the samples; the
    // automatic stride packs the rows without padding.
    gegl_buffer_get(buffer, &area, 1.0, gimp_drawable_get_format(drawable), pixels.samples.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    return pixels;
}

void writePixels(std::int32_t image, std::int32_t drawable, const HostPixels& pixels) {
    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
    const GeglRectangle area = {0, 0, pixels.width, pixels.height};
    gegl_buffer_set(shadow, &area, 0, gimp_drawable_get_format(drawable), pixels.samples.data(),
                    GEGL_AUTO_ROWSTRIDE);
    // The merge runs in GIMP's own process, so the written tiles have to be sent there before it.
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
    // The filter has already mixed its result with the selection; a merge through
    // the selection would mix partly selected pixels a second time. The selection
    // is set aside for the merge, inside the one undo step.
    gimp_image_undo_group_start(image);
    // -1 marks that there was no selection, so nothing is restored after the merge.
    std::int32_t saved = -1;
    if (!gimp_selection_is_empty(image)) {
        saved = gimp_selection_save(image);
        gimp_selection_none(image);
    }
    gimp_drawable_merge_shadow(drawable, TRUE);
    if (saved != -1) {
        // Feathering left on in the context would soften the edge of the restored selection. The
        // push and pop keep this change away from the caller's context.
        gimp_context_push();
        gimp_context_set_feather(FALSE);
        gimp_image_select_item(image, GIMP_CHANNEL_OP_REPLACE, saved);
        gimp_context_pop();
        // gimp_selection_save adds a channel to the image; without this it would stay behind in
        // the channel list.
        gimp_image_remove_channel(image, saved);
    }
    gimp_image_undo_group_end(image);
    // Marks the area as changed; the displays redraw when the caller flushes them.
    gimp_drawable_update(drawable, 0, 0, pixels.width, pixels.height);
}

} // namespace lustrane::hosts::gimp
