// What a front end has on show, so that a frame like it is left standing
// (a program that waits on the retrace without drawing costs nothing) and a
// changed one need only have its changes drawn.
#pragma once
#include "pc/devices/vga/frame.h"

namespace pc {

class ShownFrame {
  public:
    // The picture on show was lost or moved (a resize, an expose, a new
    // surface): the next frame is drawn whole.
    void lose() { whole_ = true; }
    bool must_draw_whole() const { return whole_; }

    // Whether `frame` needs drawing at all.
    bool needs_drawing(const Frame& frame) const;
    // The picture on show, to draw only what differs from it; none when
    // the next frame is to be drawn whole.
    const Frame* on_show() const { return whole_ ? nullptr : &last_; }
    // The frame whose picture is on show (its number is that of the frame
    // that brought the picture), even while it awaits drawing whole again;
    // none when nothing was shown.
    const Frame* last() const { return last_.width != 0 ? &last_ : nullptr; }

    // `frame` is on show now, all of it.
    void shown(const Frame& frame);
    // The same, when the caller knows which rows of `frame` differ from the
    // picture that was on show (`differed(r)`): only they are copied. A frame
    // of another size, or one drawn whole, is copied whole.
    template <typename RowDiffered> void shown(const Frame& frame, const RowDiffered& differed) {
        if (whole_ || frame.pixels.size() != last_.pixels.size() || frame.width != last_.width) {
            shown(frame);
            return;
        }
        for (uint32_t r = 0; r < frame.height; ++r)
            if (differed(r)) copy_row(frame, r);
        take_all_but_pixels(frame);
    }
    // Nothing is on show (the window closed, the picture went).
    void forget();

  private:
    void copy_row(const Frame& frame, uint32_t r);
    void take_all_but_pixels(const Frame& frame);

    Frame last_;
    bool whole_ = true;
};

} // namespace pc
