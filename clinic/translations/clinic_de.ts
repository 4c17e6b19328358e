<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ClinicController</name>
    <message>
        <source>Open Clinic &amp;Folder…</source>
        <translation>&amp;Klinikordner öffnen…</translation>
    </message>
    <message>
        <source>Open Clinic Folder</source>
        <translation>Klinikordner öffnen</translation>
    </message>
    <message>
        <source>The clinic folder could not be opened.</source>
        <translation>Der Klinikordner konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
</context>
<context>
    <name>SeverityBandsDialog</name>
    <message>
        <source>Severity Bands</source>
        <translation>Schweregrade</translation>
    </message>
    <message>
        <source>Total scores from the lowest to the highest of each band; leave an end empty for no limit. The bands given at first are one centre&apos;s published convention, not a general standard.</source>
        <translation>Gesamtscores vom niedrigsten bis zum höchsten jedes Grades; ein leeres Ende bedeutet keine Grenze. Die anfangs angegebenen Grade sind die veröffentlichte Konvention eines Zentrums, kein allgemeiner Standard.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Niedrigster</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Höchster</translation>
    </message>
    <message>
        <source>Add Band</source>
        <translation>Grad hinzufügen</translation>
    </message>
    <message>
        <source>Remove Band</source>
        <translation>Grad entfernen</translation>
    </message>
    <message>
        <source>“%1” is not a whole score.</source>
        <translation>„%1“ ist kein ganzzahliger Score.</translation>
    </message>
</context>
<context>
    <name>ClinicWindow</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Identifier</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Examinations</source>
        <translation>Untersuchungen</translation>
    </message>
    <message>
        <source>First Exam</source>
        <translation>Erste Untersuchung</translation>
    </message>
    <message>
        <source>Last Exam</source>
        <translation>Letzte Untersuchung</translation>
    </message>
    <message>
        <source>Age at Last Exam</source>
        <translation>Alter bei letzter Untersuchung</translation>
    </message>
    <message>
        <source>Last Total Score</source>
        <translation>Letzter Gesamtscore</translation>
    </message>
    <message>
        <source>Change per Year</source>
        <translation>Änderung pro Jahr</translation>
    </message>
    <message>
        <source>Severity Band</source>
        <translation>Schweregrad</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>mild</source>
        <translation>leicht</translation>
    </message>
    <message>
        <source>moderate</source>
        <translation>mittelschwer</translation>
    </message>
    <message>
        <source>severe</source>
        <translation>schwer</translation>
    </message>
    <message>
        <source>Every band needs a name.</source>
        <translation>Jeder Grad braucht einen Namen.</translation>
    </message>
    <message>
        <source>The band “%1” ends below its start.</source>
        <translation>Der Grad „%1“ endet unter seinem Anfang.</translation>
    </message>
    <message>
        <source>The bands “%1” and “%2” overlap.</source>
        <translation>Die Grade „%1“ und „%2“ überschneiden sich.</translation>
    </message>
    <message>
        <source>the folder cannot be read</source>
        <translation>der Ordner kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>cannot be opened: %1</source>
        <translation>kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>too large to be a document (%1 bytes)</source>
        <translation>zu groß für ein Dokument (%1 Bytes)</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>holds no patient</source>
        <translation>enthält keinen Patienten</translation>
    </message>
    <message>
        <source>not a readable document: %1</source>
        <translation>kein lesbares Dokument: %1</translation>
    </message>
    <message>
        <source>%1 and above</source>
        <translation>ab %1</translation>
    </message>
    <message>
        <source>below %1</source>
        <translation>unter %1</translation>
    </message>
    <message>
        <source>any score</source>
        <translation>jeder Score</translation>
    </message>
    <message>
        <source>Severity bands: one centre&apos;s published convention</source>
        <translation>Schweregrade: veröffentlichte Konvention eines Zentrums</translation>
    </message>
    <message>
        <source>Search identifiers, files, bands and problems</source>
        <translation>Kennungen, Dateien, Grade und Probleme suchen</translation>
    </message>
    <message>
        <source>Patients</source>
        <translation>Patienten</translation>
    </message>
    <message>
        <source>Cohort Graph</source>
        <translation>Kohortengrafik</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Clinic – %1</source>
        <translation>Klinik – %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Export Graph…</source>
        <translation>Grafik exportieren…</translation>
    </message>
    <message>
        <source>Export for Research…</source>
        <translation>Für die Forschung exportieren…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Severity &amp;Bands</source>
        <translation>Schwere&amp;grade</translation>
    </message>
    <message>
        <source>Edit Severity Bands…</source>
        <translation>Schweregrade bearbeiten…</translation>
    </message>
    <message>
        <source>Looking for documents…</source>
        <translation>Dokumente werden gesucht…</translation>
    </message>
    <message>
        <source>Reading %1 documents…</source>
        <translation>%1 Dokumente werden gelesen…</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v von %m</translation>
    </message>
    <message>
        <source>Some folders could not be read</source>
        <translation>Einige Ordner konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>These folders could not be read, so their documents are not listed:
%1</source>
        <translation>Diese Ordner konnten nicht gelesen werden, ihre Dokumente fehlen in der Liste:
%1</translation>
    </message>
    <message>
        <source>Documents: %1</source>
        <translation>Dokumente: %1</translation>
    </message>
    <message>
        <source>could not be read: %1 (see the Problem column)</source>
        <translation>nicht lesbar: %1 (siehe Spalte Problem)</translation>
    </message>
    <message>
        <source>reading was cancelled: the list is incomplete and not kept up to date</source>
        <translation>Lesen abgebrochen: die Liste ist unvollständig und wird nicht aktualisiert</translation>
    </message>
    <message>
        <source>Cohort Score</source>
        <translation>Kohortenscore</translation>
    </message>
    <message>
        <source>The cohort graph could not be exported.</source>
        <translation>Die Kohortengrafik konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The key file %1 cannot be used: %2</source>
        <translation>Die Schlüsseldatei %1 kann nicht verwendet werden: %2</translation>
    </message>
    <message>
        <source>The research export was not made.</source>
        <translation>Der Forschungsexport wurde nicht erstellt.</translation>
    </message>
    <message>
        <source>Exporting for research…</source>
        <translation>Forschungsexport läuft…</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Examinations exported: %1, of %2 patients, to %3.</source>
        <translation>Exportierte Untersuchungen: %1, von %2 Patienten, nach %3.</translation>
    </message>
    <message>
        <source>A new key was made in %1. Keep it private, and use it again for exports that must join with this one.</source>
        <translation>In %1 wurde ein neuer Schlüssel erstellt. Halten Sie ihn geheim und verwenden Sie ihn wieder für Exporte, die mit diesem verknüpft werden sollen.</translation>
    </message>
    <message>
        <source>These documents could not be read and are not in the table:
%1</source>
        <translation>Diese Dokumente konnten nicht gelesen werden und fehlen in der Tabelle:
%1</translation>
    </message>
    <message>
        <source>Export for Research</source>
        <translation>Für die Forschung exportieren</translation>
    </message>
    <message>
        <source>Writes the examinations of every readable document as one CSV table. Identifiers become pseudonyms made with the secret key in the key file (a new key is made when the file does not exist); every date of a patient moves by the same number of days (up to a year either way), so ages and intervals stay exact. Notes are left out unless you keep them: they are free text and may name the patient or others. Ages, scores and the year of each date stay close to the real ones. Keep the key file private and apart from the table.</source>
        <translation>Schreibt die Untersuchungen aller lesbaren Dokumente in eine CSV-Tabelle. Kennungen werden zu Pseudonymen, gebildet mit dem geheimen Schlüssel der Schlüsseldatei (fehlt die Datei, wird ein neuer Schlüssel erstellt); alle Daten eines Patienten werden um dieselbe Zahl von Tagen verschoben (bis zu einem Jahr in jede Richtung), so dass Alter und Abstände exakt bleiben. Notizen werden weggelassen, außer Sie behalten sie: Sie sind freier Text und können den Patienten oder andere nennen. Alter, Scores und das Jahr jedes Datums bleiben nahe an den echten. Halten Sie die Schlüsseldatei geheim und getrennt von der Tabelle.</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Key file:</source>
        <translation>Schlüsseldatei:</translation>
    </message>
    <message>
        <source>Keep the notes</source>
        <translation>Notizen behalten</translation>
    </message>
    <message>
        <source>Key File</source>
        <translation>Schlüsseldatei</translation>
    </message>
    <message>
        <source>Research.csv</source>
        <translation>Forschung.csv</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>CSV-Tabelle (*.csv)</translation>
    </message>
</context>
</TS>
