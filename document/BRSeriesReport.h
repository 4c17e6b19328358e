#pragma once

#include "frameworks/loomwork/LoomworkExport.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <cstdint>
#include <functional>

class QPagedPaintDevice;

// The series report of one patient, for printing and PDF: the identifier and birth date, a table of every
// examination (date, age, the five categories, total and the whole note, wrapped) over as many landscape
// pages as it needs with its header row repeated on each, then each graph with its legend on a page of its
// own. Every page is numbered "i / N". Everything is painted as vector text and paths, so the words stay
// searchable in the PDF. The report holds texts and numbers only; the graphs draw themselves when painted.
namespace BRSeriesReport {

struct Row
{
    QString examDate;
    QString age;
    std::int64_t scores[5] = {}; // air trapping, linear markings, nodular cystic, large lesions, severity
    std::int64_t total = 0;
    QString note;
};

struct Graph
{
    QString title;
    LoomworkExport::Picture picture;
    // Called before the picture is drawn: what it draws may depend on the page shown (the legend's colours).
    std::function<void()> show;
};

struct Contents
{
    QString identifier;
    QString birthDate;
    QList<Row> rows;
    QList<Graph> graphs;
};

// The landscape page the report is laid out on, in the locale's paper size.
QPageLayout pageLayout();

// The pages of the examination table: the index of the first row of each page. A table without rows
// still has one page (the header and the patient's details).
QList<qsizetype> tablePages(const Contents& contents, const QPageLayout& layout);
// Table pages and graph pages together.
int pageCount(const Contents& contents, const QPageLayout& layout);

// Paints the whole report on device, a page per page, after setting device's page layout to `layout`.
// False with the reason in *error when the device cannot be painted on or a graph fails to draw.
bool paint(QPagedPaintDevice& device, const Contents& contents, const QPageLayout& layout, QString* error);
// The report as a PDF document; empty with the reason in *error on failure.
QByteArray pdf(const Contents& contents, const QString& title, QString* error);

} // namespace BRSeriesReport
