<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BRDocument</name>
    <message>
        <source>Contribution</source>
        <translation>Beitrag</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Age (Years)</source>
        <translation>Alter (Jahre)</translation>
    </message>
    <message>
        <source>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</source>
        <translation>Brasfield u. a.  Pediatrics, 1979; 63(1): 24-9</translation>
    </message>
    <message>
        <source>%ldy %ldm</source>
        <translation>%ld J. %ld M.</translation>
    </message>
    <message>
        <source>Total Score:		</source>
        <translation>Gesamtpunkte:		</translation>
    </message>
    <message>
        <source>Notes:&#xd;</source>
        <translation>Notizen:&#xd;</translation>
    </message>
</context>
</TS>
