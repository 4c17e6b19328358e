<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BRDocument</name>
    <message>
        <source>This examination holds a stored score that is not one of the points offered; it is shown and kept as stored.</source>
        <translation>Diese Untersuchung enthält einen gespeicherten Wert, der keiner der angebotenen Punktzahlen entspricht; er wird so angezeigt und behalten, wie er gespeichert ist.</translation>
    </message>
    <message>
        <source>Contribution</source>
        <translation>Beitrag</translation>
    </message>
    <message>
        <source>%ldy %ldm</source>
        <translation>%ldJ %ldM</translation>
    </message>
    <message>
        <source>Age (Years)</source>
        <translation>Alter (Jahre)</translation>
    </message>
    <message>
        <source>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</source>
        <translation>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</translation>
    </message>
    <message>
        <source>Identifier:&#x9;&#x9;</source>
        <translation>Kennung:&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Birth Date:&#x9;&#x9;</source>
        <translation>Geburtsdatum:&#x9;</translation>
    </message>
    <message>
        <source>Exam Date:&#x9;&#x9;</source>
        <translation>Untersuchung:&#x9;</translation>
    </message>
    <message>
        <source>Age:&#x9;&#x9;&#x9;</source>
        <translation>Alter:&#x9;&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Notes:&#xd;</source>
        <translation>Notizen:&#xd;</translation>
    </message>
    <message>
        <source>Air Trapping:&#x9;</source>
        <translation>Air-Trapping:&#x9;</translation>
    </message>
    <message>
        <source>Linear Markings:&#x9;</source>
        <translation>Lin. Zeichnung:&#x9;</translation>
    </message>
    <message>
        <source>Nodular Cystic:&#x9;</source>
        <translation>Nodulär-zystisch:&#x9;</translation>
    </message>
    <message>
        <source>Large Lesions:&#x9;</source>
        <translation>Große Läsionen:&#x9;</translation>
    </message>
    <message>
        <source>General Severity:&#x9;</source>
        <translation>Schweregrad:&#x9;</translation>
    </message>
    <message>
        <source>Total Score:&#x9;&#x9;</source>
        <translation>Gesamtpunkte:&#x9;</translation>
    </message>
    <message>
        <source>Stored value; not one of the points offered</source>
        <translation>Gespeicherter Wert; keiner der angebotenen Punktwerte</translation>
    </message>
    <message>
        <source>This is not a date.</source>
        <translation>Das ist kein Datum.</translation>
    </message>
    <message>
        <source>The edit could not be stored.</source>
        <translation>Die Änderung konnte nicht übernommen werden.</translation>
    </message>
    <message>
        <source>The note could not be updated.</source>
        <translation>Die Notiz konnte nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
    <message>
        <source>&amp;Redo Typing</source>
        <translation>Eingabe &amp;wiederholen</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Undo Typing</source>
        <translation>Eingabe &amp;rückgängig</translation>
    </message>
    <message>
        <source>Add Examination</source>
        <translation>Untersuchung hinzufügen</translation>
    </message>
    <message>
        <source>Change Air Trapping</source>
        <translation>Air Trapping ändern</translation>
    </message>
    <message>
        <source>Change Birth Date</source>
        <translation>Geburtsdatum ändern</translation>
    </message>
    <message>
        <source>Change Exam Date</source>
        <translation>Untersuchungsdatum ändern</translation>
    </message>
    <message>
        <source>Change General Severity</source>
        <translation>Schweregrad ändern</translation>
    </message>
    <message>
        <source>Change Identifier</source>
        <translation>Kennung ändern</translation>
    </message>
    <message>
        <source>Change Large Lesions</source>
        <translation>Große Läsionen ändern</translation>
    </message>
    <message>
        <source>Change Linear Markings</source>
        <translation>Lineare Zeichnung ändern</translation>
    </message>
    <message>
        <source>Change Nodular Cystic</source>
        <translation>Noduläre Zysten ändern</translation>
    </message>
    <message>
        <source>Close with Kept Date</source>
        <translation>Mit beibehaltenem Datum schließen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Delete Examination</source>
        <translation>Untersuchung löschen</translation>
    </message>
    <message>
        <source>Go Back to Editing</source>
        <translation>Zurück zur Eingabe</translation>
    </message>
    <message>
        <source>Go On with Kept Date</source>
        <translation>Mit beibehaltenem Datum fortfahren</translation>
    </message>
    <message>
        <source>Note — %1</source>
        <translation>Notiz — %1</translation>
    </message>
    <message>
        <source>Save with Kept Date</source>
        <translation>Mit beibehaltenem Datum sichern</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Alles &amp;markieren</translation>
    </message>
    <message>
        <source>Sort by Date</source>
        <translation>Nach Datum sortieren</translation>
    </message>
    <message>
        <source>The %1 %2 is kept.</source>
        <translation>Das %1 %2 bleibt erhalten.</translation>
    </message>
    <message>
        <source>The %1 stays empty.</source>
        <translation>Das %1 bleibt leer.</translation>
    </message>
    <message>
        <source>The edit could not be carried out.</source>
        <translation>Die Bearbeitung konnte nicht ausgeführt werden.</translation>
    </message>
    <message>
        <source>This birth date lies in the future.</source>
        <translation>Dieses Geburtsdatum liegt in der Zukunft.</translation>
    </message>
    <message>
        <source>This exam date lies before the birth date.</source>
        <translation>Dieses Untersuchungsdatum liegt vor dem Geburtsdatum.</translation>
    </message>
    <message>
        <source>This exam date lies in the future.</source>
        <translation>Dieses Untersuchungsdatum liegt in der Zukunft.</translation>
    </message>
    <message>
        <source>Typing in Note</source>
        <translation>Eingabe in der Notiz</translation>
    </message>
    <message>
        <source>birth date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>exam date</source>
        <translation>Untersuchungsdatum</translation>
    </message>
    <message>
        <source>“%1” is not a date, so the %2 was not changed.</source>
        <translation>„%1“ ist kein Datum, daher wurde das %2 nicht geändert.</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>The series report could not be exported.</source>
        <translation>Der Serienbericht konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The folder “%1” could not be created.</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>“%1” could not be written: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The series report could not be printed.</source>
        <translation>Der Serienbericht konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>&amp;Export Series Report…</source>
        <translation>Serien&amp;bericht exportieren…</translation>
    </message>
    <message>
        <source>Print Series Repor&amp;t…</source>
        <translation>Serienbericht &amp;drucken…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Scoring Guide</source>
        <translation>&amp;Bewertungsleitfaden</translation>
    </message>
    <message>
        <source>&amp;About Pelion</source>
        <translation>Über &amp;Pelion</translation>
    </message>
    <message>
        <source>About Pelion</source>
        <translation>Über Pelion</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Pelion&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Chest radiograph scores of children with cystic fibrosis, after the method of %2.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Pelion&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Punktwerte der Thoraxaufnahmen von Kindern mit Mukoviszidose nach der Methode von %2.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>No overinflation.</source>
        <translation>Keine Überblähung.</translation>
    </message>
    <message>
        <source>Slight overinflation.</source>
        <translation>Sehr leichte Überblähung.</translation>
    </message>
    <message>
        <source>Mild overinflation.</source>
        <translation>Leichte Überblähung.</translation>
    </message>
    <message>
        <source>Moderate overinflation.</source>
        <translation>Mäßige Überblähung.</translation>
    </message>
    <message>
        <source>Marked overinflation: the most severe degree.</source>
        <translation>Ausgeprägte Überblähung: der schwerste Grad.</translation>
    </message>
    <message>
        <source>No bronchial line shadows.</source>
        <translation>Keine bronchialen Streifenschatten.</translation>
    </message>
    <message>
        <source>A few line shadows, slight.</source>
        <translation>Einige Streifenschatten, sehr leicht.</translation>
    </message>
    <message>
        <source>Line shadows, mild.</source>
        <translation>Streifenschatten, leicht.</translation>
    </message>
    <message>
        <source>Line shadows, moderate.</source>
        <translation>Streifenschatten, mäßig.</translation>
    </message>
    <message>
        <source>Line shadows throughout, the most severe degree.</source>
        <translation>Streifenschatten überall, der schwerste Grad.</translation>
    </message>
    <message>
        <source>No nodular or cystic shadows.</source>
        <translation>Keine nodulären oder zystischen Schatten.</translation>
    </message>
    <message>
        <source>A few small round shadows, slight.</source>
        <translation>Einige kleine Rundschatten, sehr leicht.</translation>
    </message>
    <message>
        <source>Small round shadows, mild.</source>
        <translation>Kleine Rundschatten, leicht.</translation>
    </message>
    <message>
        <source>Small round shadows, moderate.</source>
        <translation>Kleine Rundschatten, mäßig.</translation>
    </message>
    <message>
        <source>Small round shadows throughout, the most severe degree.</source>
        <translation>Kleine Rundschatten überall, der schwerste Grad.</translation>
    </message>
    <message>
        <source>No atelectasis or consolidation.</source>
        <translation>Keine Atelektase oder Verdichtung.</translation>
    </message>
    <message>
        <source>Atelectasis or consolidation of one segment or lobe.</source>
        <translation>Atelektase oder Verdichtung eines Segments oder Lappens.</translation>
    </message>
    <message>
        <source>Atelectasis or consolidation of several segments or lobes.</source>
        <translation>Atelektase oder Verdichtung mehrerer Segmente oder Lappen.</translation>
    </message>
    <message>
        <source>A normal film.</source>
        <translation>Eine normale Aufnahme.</translation>
    </message>
    <message>
        <source>Changes of the least severity.</source>
        <translation>Veränderungen des geringsten Grades.</translation>
    </message>
    <message>
        <source>Mild changes overall.</source>
        <translation>Insgesamt leichte Veränderungen.</translation>
    </message>
    <message>
        <source>Moderate changes overall.</source>
        <translation>Insgesamt mäßige Veränderungen.</translation>
    </message>
    <message>
        <source>Severe changes overall.</source>
        <translation>Insgesamt schwere Veränderungen.</translation>
    </message>
    <message>
        <source>The most severe changes, or complications such as an enlarged heart or a pneumothorax.</source>
        <translation>Die schwersten Veränderungen oder Komplikationen wie ein vergrößertes Herz oder ein Pneumothorax.</translation>
    </message>
    <message>
        <source>Air Trapping</source>
        <translation>Air-Trapping</translation>
    </message>
    <message>
        <source>Generalised overinflation of the lungs: a bowed sternum, a low flat diaphragm, a rounded upper back.</source>
        <translation>Allgemeine Überblähung der Lunge: vorgewölbtes Brustbein, tiefes flaches Zwerchfell, runder Rücken.</translation>
    </message>
    <message>
        <source>Linear Markings</source>
        <translation>Lineare Zeichnung</translation>
    </message>
    <message>
        <source>Line shadows from thickened bronchi: parallel lines, sometimes branching, or rings seen end-on.</source>
        <translation>Streifenschatten verdickter Bronchien: parallele, manchmal verzweigte Linien oder quer getroffene Ringe.</translation>
    </message>
    <message>
        <source>Nodular Cystic</source>
        <translation>Nodulär-zystisch</translation>
    </message>
    <message>
        <source>Many separate small round shadows, half a centimetre across or more, dense or with lucent centres; not irregular merging shadows.</source>
        <translation>Viele getrennte kleine Rundschatten ab einem halben Zentimeter, dicht oder mit hellem Zentrum; keine unregelmäßig zusammenfließenden Schatten.</translation>
    </message>
    <message>
        <source>Large Lesions</source>
        <translation>Große Läsionen</translation>
    </message>
    <message>
        <source>Segmental or lobar atelectasis or consolidation, acute pneumonia included.</source>
        <translation>Segment- oder Lappenatelektase oder -verdichtung, akute Pneumonie eingeschlossen.</translation>
    </message>
    <message>
        <source>General Severity</source>
        <translation>Gesamtschweregrad</translation>
    </message>
    <message>
        <source>The overall impression of how severe the changes on the film are.</source>
        <translation>Der Gesamteindruck, wie schwer die Veränderungen der Aufnahme sind.</translation>
    </message>
    <message>
        <source>Scoring Guide</source>
        <translation>Bewertungsleitfaden</translation>
    </message>
    <message>
        <source>Each category's points are taken off 25 to give the total score: 25 is a normal film, lower scores are more severe.</source>
        <translation>Die Punkte jeder Kategorie werden von 25 abgezogen und ergeben die Gesamtpunktzahl: 25 ist eine normale Aufnahme, niedrigere Werte sind schwerer.</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Bedeutung</translation>
    </message>
    <message>
        <source>Exam Date</source>
        <translation>Untersuchungsdatum</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Identifier: %1</source>
        <translation>Kennung: %1</translation>
    </message>
    <message>
        <source>Birth Date: %1</source>
        <translation>Geburtsdatum: %1</translation>
    </message>
    <message>
        <source>The graph could not be drawn.</source>
        <translation>Die Grafik konnte nicht gezeichnet werden.</translation>
    </message>
    <message>
        <source>The report could not be started.</source>
        <translation>Der Bericht konnte nicht begonnen werden.</translation>
    </message>
    <message>
        <source>No examinations.</source>
        <translation>Keine Untersuchungen.</translation>
    </message>
    <message>
        <source>The report could not be finished.</source>
        <translation>Der Bericht konnte nicht abgeschlossen werden.</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Alter</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Examinations</source>
        <translation>Untersuchungen</translation>
    </message>
    <message>
        <source>The examination could not be chosen.</source>
        <translation>Die Untersuchung konnte nicht gewählt werden.</translation>
    </message>
    <message>
        <source>%1 is not one of the points offered.</source>
        <translation>%1 ist keiner der angebotenen Punktwerte.</translation>
    </message>
    <message>
        <source>Export Ta&amp;ble…</source>
        <translation>&amp;Tabelle exportieren…</translation>
    </message>
    <message>
        <source>The table could not be exported.</source>
        <translation>Die Tabelle konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Tabelle</translation>
    </message>
</context>
<context>
    <name>MyDocument</name>
    <message>
        <source>Identifier</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Exam date</source>
        <translation>Untersuchungsdatum</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Alter</translation>
    </message>
    <message>
        <source>Air trapping</source>
        <translation>Air-Trapping</translation>
    </message>
    <message>
        <source>Linear markings</source>
        <translation>Lineare Zeichnung</translation>
    </message>
    <message>
        <source>Nodular cystic</source>
        <translation>Nodulär-zystisch</translation>
    </message>
    <message>
        <source>Large lesions</source>
        <translation>Große Läsionen</translation>
    </message>
    <message>
        <source>General severity</source>
        <translation>Gesamtschweregrad</translation>
    </message>
    <message>
        <source>Total score</source>
        <translation>Gesamtpunktzahl</translation>
    </message>
</context>
<context>
    <name>NoteWindow</name>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
</context>
<context>
    <name>DocumentController</name>
    <message>
        <source>The application has no document type for this file.</source>
        <translation>Das Programm kennt keinen Dokumenttyp für diese Datei.</translation>
    </message>
    <message>
        <source>An unexpected internal error occurred.</source>
        <translation>Ein unerwarteter interner Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>The window of the document %1 could not be set up.</source>
        <translation>Das Fenster des Dokuments %1 konnte nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>%1 is not a %2 document, or it is damaged.</source>
        <translation>%1 ist kein %2-Dokument, oder es ist beschädigt.</translation>
    </message>
    <message>
        <source>The document %1 could not be opened.</source>
        <translation>Das Dokument %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The document %1 could not be saved as %2.</source>
        <translation>Das Dokument %1 konnte nicht als %2 gesichert werden.</translation>
    </message>
    <message>
        <source>The file is open in another window. Close that window first, or save under another name.</source>
        <translation>Die Datei ist in einem anderen Fenster geöffnet. Schließen Sie zuerst dieses Fenster, oder sichern Sie unter einem anderen Namen.</translation>
    </message>
    <message>
        <source>The document %1 could not be reverted.</source>
        <translation>Das Dokument %1 konnte nicht auf die gesicherte Fassung zurückgesetzt werden.</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>B&amp;eenden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>Schl&amp;ießen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Sichern</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Sichern &amp;als…</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved</source>
        <translation>Zur&amp;ück zur gesicherten Fassung</translation>
    </message>
    <message>
        <source>Clear Menu</source>
        <translation>Liste löschen</translation>
    </message>
    <message>
        <source>The document could not be created.</source>
        <translation>Das Dokument konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Do you want to save the changes you made in the document %1?</source>
        <translation>Möchten Sie die Änderungen am Dokument %1 sichern?</translation>
    </message>
    <message>
        <source>Your changes will be lost if you don’t save them.</source>
        <translation>Ihre Änderungen gehen verloren, wenn Sie sie nicht sichern.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Don’t Save</source>
        <translation>Nicht sichern</translation>
    </message>
    <message>
        <source>Do you want to revert to the most recently saved version of the document %1?</source>
        <translation>Möchten Sie zur zuletzt gesicherten Fassung des Dokuments %1 zurückkehren?</translation>
    </message>
    <message>
        <source>Your current changes will be lost.</source>
        <translation>Ihre aktuellen Änderungen gehen verloren.</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Sichern unter</translation>
    </message>
    <message>
        <source>The file of the document %1 was changed by another program since you opened or last saved it.</source>
        <translation>Die Datei des Dokuments %1 wurde seit dem Öffnen oder letzten Sichern von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>Saving now replaces the changes made to %1. Save the document under another name to keep both versions.</source>
        <translation>Jetzt zu sichern ersetzt die Änderungen an %1. Sichern Sie das Dokument unter einem anderen Namen, um beide Fassungen zu behalten.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Sichern unter…</translation>
    </message>
    <message>
        <source>The file of the document %1 was changed by another program.</source>
        <translation>Die Datei des Dokuments %1 wurde von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>Do you want to reload it from %1?</source>
        <translation>Möchten Sie es aus %1 neu laden?</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Keep This Version</source>
        <translation>Diese Fassung behalten</translation>
    </message>
    <message>
        <source>The document %1 could not be reloaded.</source>
        <translation>Das Dokument %1 konnte nicht neu geladen werden.</translation>
    </message>
    <message>
        <source>Unsaved changes to %1 were kept when the application last ended unexpectedly.</source>
        <translation>Ungesicherte Änderungen an %1 wurden aufbewahrt, als das Programm zuletzt unerwartet beendet wurde.</translation>
    </message>
    <message>
        <source>%1, never saved</source>
        <translation>%1, nie gesichert</translation>
    </message>
    <message>
        <source>Identifier: %1
File: %2
Kept at: %3

Restore opens them as an unsaved document; Discard deletes them.</source>
        <translation>Kennung: %1
Datei: %2
Aufbewahrt am: %3

Wiederherstellen öffnet sie als ungesichertes Dokument; Verwerfen löscht sie.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Decide Later</source>
        <translation>Später entscheiden</translation>
    </message>
    <message>
        <source>The recovered changes to %1 could not be opened.</source>
        <translation>Die wiederhergestellten Änderungen an %1 konnten nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The file is open in another window. Close that window first, then restore.</source>
        <translation>Die Datei ist in einem anderen Fenster geöffnet. Schließen Sie zuerst dieses Fenster und stellen Sie dann wieder her.</translation>
    </message>
    <message>
        <source>The recovery copy could not be written: %1</source>
        <translation>Die Wiederherstellungskopie konnte nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>RecoveryStore</name>
    <message>
        <source>The folder %1 could not be created.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
</context>
<context>
    <name>LoomworkDocument</name>
    <message>
        <source>&amp;Add Examination</source>
        <translation>Untersuchung &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete Examination</source>
        <translation>Untersuchung &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Previous Examination</source>
        <translation>&amp;Vorherige Untersuchung</translation>
    </message>
    <message>
        <source>Ne&amp;xt Examination</source>
        <translation>&amp;Nächste Untersuchung</translation>
    </message>
    <message>
        <source>Show &amp;Note</source>
        <translation>No&amp;tiz zeigen</translation>
    </message>
    <message>
        <source>&amp;Sort by Date</source>
        <translation>Nach Datum &amp;sortieren</translation>
    </message>
    <message>
        <source>&amp;Export…</source>
        <translation>&amp;Exportieren…</translation>
    </message>
    <message>
        <source>Export &amp;Both Graphs</source>
        <translation>&amp;Beide Grafiken exportieren</translation>
    </message>
    <message>
        <source>%1 failed.</source>
        <translation>%1 ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>E&amp;xamination</source>
        <translation>&amp;Untersuchung</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
</context>
<context>
    <name>LoomworkExport</name>
    <message>
        <source>The graph could not be exported.</source>
        <translation>Die Grafik konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The window shows no graph to export.</source>
        <translation>Das Fenster zeigt keine Grafik zum Exportieren.</translation>
    </message>
    <message>
        <source>The folder “%1” holds too many exports named “%2”.</source>
        <translation>Der Ordner „%1“ enthält zu viele Exporte namens „%2“.</translation>
    </message>
    <message>
        <source>Written for this document: %1.</source>
        <translation>Für dieses Dokument geschrieben: %1.</translation>
    </message>
    <message>
        <source>The graph could not be printed.</source>
        <translation>Die Grafik konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>The window shows no graph to print.</source>
        <translation>Das Fenster zeigt keine Grafik zum Drucken.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Print Previe&amp;w…</source>
        <translation>Druck&amp;vorschau…</translation>
    </message>
    <message>
        <source>&amp;Print…</source>
        <translation>Dr&amp;ucken…</translation>
    </message>
    <message>
        <source>The page shows nothing to export.</source>
        <translation>Die Seite zeigt nichts zum Exportieren.</translation>
    </message>
    <message>
        <source>“%1” was written.</source>
        <translation>„%1“ wurde geschrieben.</translation>
    </message>
    <message>
        <source>The page shows nothing to print.</source>
        <translation>Die Seite zeigt nichts zum Drucken.</translation>
    </message>
</context>
<context>
    <name>LoomworkExportUserInterface</name>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>PDF-Dokument (*.pdf)</translation>
    </message>
    <message>
        <source>Export Table</source>
        <translation>Tabelle exportieren</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>CSV-Tabelle (*.csv)</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation>%1 ist bereits vorhanden. Möchten Sie es ersetzen?</translation>
    </message>
    <message>
        <source>%1 already exist. Do you want to replace them?</source>
        <translation>%1 sind bereits vorhanden. Möchten Sie sie ersetzen?</translation>
    </message>
</context>
</TS>
