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
