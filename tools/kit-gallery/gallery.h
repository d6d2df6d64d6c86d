#pragma once

class BWindow;

// Builds the gallery window, hidden: a menu bar, boxes, string views in three
// alignments, two buttons (one the default), a text control and a styled text
// view. Needs the display that is to show it installed first.
BWindow* BuildGalleryWindow();
