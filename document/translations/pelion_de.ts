<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BRDocument</name>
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
        <translation>&amp;Alles auswählen</translation>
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
</TS>
