#pragma once

class QPainter;

// A view of a document window that can paint its drawing into any painter: the screen, a printer, a PDF
// page or an image. Printing and export paint the views of the selected page through this, with the very
// drawing code the screen uses, instead of grabbing pixels.
class LoomworkPrintable
{
public:
    // Draws the whole view, origin at its top-left corner, in view units, into painter, which has a fresh
    // painter drawing context current (colours black). May throw what the view's drawing throws.
    virtual void drawForOutput(QPainter& painter) = 0;

protected:
    ~LoomworkPrintable() = default;
};
