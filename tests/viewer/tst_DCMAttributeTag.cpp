/*
 * Checks both directions of the mapping between the viewer's attribute names and DICOM tags. A
 * data table feeds each known name to tagWithName() and compares group, element, VR and the name
 * read back. A second table holds texts that must yield an invalid tag instead of a near match.
 * The last test walks the list that names() returns, so a name added there is checked without a
 * new table row, though not against the standard's numbers.
 */
#include "viewer/DCMAttributeTag.h"

#include <QTest>

// The viewer's attribute names map to the standard's tags; DCMTK's own (current) keywords are not
// the viewer's names and must not be taken for them.
class TestDCMAttributeTag : public QObject
{
    Q_OBJECT
private slots:
    void mapsNamesToStandardTags_data();
    void mapsNamesToStandardTags();
    void refusesUnknownNames_data();
    void refusesUnknownNames();
    void everyNameMapsBack();
};

void TestDCMAttributeTag::mapsNamesToStandardTags_data()
{
    // The column types must match the types QFETCH asks for in the test. The hex literals are
    // ints, so group and element are int columns.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("vr");
    // Tags as the DICOM standard's data dictionary lists them.
    QTest::newRow("PlanarConfiguration") << "PlanarConfiguration" << 0x0028 << 0x0006 << "US";
    QTest::newRow("PatientsName") << "PatientsName" << 0x0010 << 0x0010 << "PN";
    QTest::newRow("PatientID") << "PatientID" << 0x0010 << 0x0020 << "LO";
    QTest::newRow("PatientsBirthDate") << "PatientsBirthDate" << 0x0010 << 0x0030 << "DA";
    QTest::newRow("StudyDescription") << "StudyDescription" << 0x0008 << 0x1030 << "LO";
    QTest::newRow("SeriesDescription") << "SeriesDescription" << 0x0008 << 0x103E << "LO";
    QTest::newRow("StudyDate") << "StudyDate" << 0x0008 << 0x0020 << "DA";
    QTest::newRow("StudyTime") << "StudyTime" << 0x0008 << 0x0030 << "TM";
    QTest::newRow("SeriesDate") << "SeriesDate" << 0x0008 << 0x0021 << "DA";
    QTest::newRow("SeriesTime") << "SeriesTime" << 0x0008 << 0x0031 << "TM";
    QTest::newRow("Rows") << "Rows" << 0x0028 << 0x0010 << "US";
    QTest::newRow("Columns") << "Columns" << 0x0028 << 0x0011 << "US";
    QTest::newRow("SamplesperPixel") << "SamplesperPixel" << 0x0028 << 0x0002 << "US";
    QTest::newRow("PhotometricInterpretation") << "PhotometricInterpretation" << 0x0028 << 0x0004 << "CS";
    QTest::newRow("PixelRepresentation") << "PixelRepresentation" << 0x0028 << 0x0103 << "US";
    QTest::newRow("HighBit") << "HighBit" << 0x0028 << 0x0102 << "US";
    QTest::newRow("BitsAllocated") << "BitsAllocated" << 0x0028 << 0x0100 << "US";
    QTest::newRow("BitsStored") << "BitsStored" << 0x0028 << 0x0101 << "US";
    // The standard lets pixel data be OB or OW. The table settles on OB, the VR that the object
    // tests also pass when they build this attribute.
    QTest::newRow("PixelData") << "PixelData" << 0x7FE0 << 0x0010 << "OB";
    QTest::newRow("SOPClassUID") << "SOPClassUID" << 0x0008 << 0x0016 << "UI";
    QTest::newRow("SOPInstanceUID") << "SOPInstanceUID" << 0x0008 << 0x0018 << "UI";
    QTest::newRow("StudyInstanceUID") << "StudyInstanceUID" << 0x0020 << 0x000D << "UI";
    QTest::newRow("SeriesInstanceUID") << "SeriesInstanceUID" << 0x0020 << 0x000E << "UI";
    QTest::newRow("SpecificCharacterSet") << "SpecificCharacterSet" << 0x0008 << 0x0005 << "CS";
    QTest::newRow("ConversionType") << "ConversionType" << 0x0008 << 0x0064 << "CS";
    QTest::newRow("Modality") << "Modality" << 0x0008 << 0x0060 << "CS";
    QTest::newRow("PatientsSex") << "PatientsSex" << 0x0010 << 0x0040 << "CS";
    QTest::newRow("ReferringPhysiciansName") << "ReferringPhysiciansName" << 0x0008 << 0x0090 << "PN";
    QTest::newRow("StudyID") << "StudyID" << 0x0020 << 0x0010 << "SH";
    QTest::newRow("AccessionNumber") << "AccessionNumber" << 0x0008 << 0x0050 << "SH";
    QTest::newRow("SeriesNumber") << "SeriesNumber" << 0x0020 << 0x0011 << "IS";
    QTest::newRow("InstanceNumber") << "InstanceNumber" << 0x0020 << 0x0013 << "IS";
    QTest::newRow("PatientOrientation") << "PatientOrientation" << 0x0020 << 0x0020 << "CS";
    QTest::newRow("NumberofFrames") << "NumberofFrames" << 0x0028 << 0x0008 << "IS";
}

void TestDCMAttributeTag::mapsNamesToStandardTags()
{
    QFETCH(QString, name);
    QFETCH(int, group);
    QFETCH(int, element);
    QFETCH(QString, vr);
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    // Validity comes first, because a failed check ends the row here and the later comparisons
    // would say little about an invalid tag.
    QVERIFY(tag.isValid());
    QCOMPARE(tag.group(), group);
    QCOMPARE(tag.element(), element);
    QCOMPARE(tag.vr(), vr);
    // The name read back has to be the viewer's spelling, such as PatientsName, and not the
    // dictionary keyword PatientName.
    QCOMPARE(tag.name(), name);
}

void TestDCMAttributeTag::refusesUnknownNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // One letter separates this from the known PatientsName. A lookup that fell back on DCMTK's
    // dictionary would accept it and fail here.
    QTest::newRow("DCMTK keyword, not the viewer's") << "PatientName";
    QTest::newRow("DCMTK keyword SamplesPerPixel") << "SamplesPerPixel";
    // Lookup is exact: neither case nor surrounding space is forgiven, so "Rows" is known and
    // "Rows " is not.
    QTest::newRow("case differs") << "patientsname";
    QTest::newRow("trailing space") << "Rows ";
    QTest::newRow("made up") << "ColourOfTheSky";
    // This is the form stringValue() gives for PatientsName. It is output for people to read and
    // is not accepted as a name.
    QTest::newRow("tag text") << "(0010,0010)";
}

void TestDCMAttributeTag::refusesUnknownNames()
{
    QFETCH(QString, name);
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    QVERIFY(!tag.isValid());
    // An invalid tag also carries no text, so a refused name cannot be read back from it.
    QVERIFY(tag.name().isEmpty());
    QVERIFY(tag.vr().isEmpty());
}

void TestDCMAttributeTag::everyNameMapsBack()
{
    // No two names share a tag (name() would answer the wrong one) and each has a known VR.
    const QStringList names = DCMAttributeTag::names();
    // Guards the loop below, which would pass without checking anything if names() were empty.
    QVERIFY(names.contains(QStringLiteral("PixelData")));
    for (const QString& name : names) {
        const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
        // The loop has no data rows to label a failure, so the name itself is the message.
        QVERIFY2(tag.isValid(), qPrintable(name));
        QCOMPARE(tag.name(), name);
        QVERIFY2(!tag.vr().isEmpty(), qPrintable(name));
    }
    // Tags built from numbers print each half as four upper-case hex digits with leading zeros:
    // 0x0010 gives 0010 and 0x7FE0 gives 7FE0.
    QCOMPARE(DCMAttributeTag(0x0010, 0x0010).stringValue(), QStringLiteral("(0010,0010)"));
    QCOMPARE(DCMAttributeTag(0x7FE0, 0x0010).stringValue(), QStringLiteral("(7FE0,0010)"));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDCMAttributeTag)
#include "tst_DCMAttributeTag.moc"
