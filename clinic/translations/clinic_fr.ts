<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>ClinicController</name>
    <message>
        <source>Open Clinic &amp;Folder…</source>
        <translation>Ouvrir un &amp;dossier de consultation…</translation>
    </message>
    <message>
        <source>Open Clinic Folder</source>
        <translation>Ouvrir un dossier de consultation</translation>
    </message>
    <message>
        <source>The clinic folder could not be opened.</source>
        <translation>Le dossier de consultation n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 n’est pas un dossier.</translation>
    </message>
</context>
<context>
    <name>SeverityBandsDialog</name>
    <message>
        <source>Severity Bands</source>
        <translation>Classes de gravité</translation>
    </message>
    <message>
        <source>Total scores from the lowest to the highest of each band; leave an end empty for no limit. The bands given at first are one centre&apos;s published convention, not a general standard.</source>
        <translation>Scores totaux du plus bas au plus haut de chaque classe ; laissez une borne vide pour ne pas la limiter. Les classes proposées d’abord sont la convention publiée d’un centre, non une norme générale.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Add Band</source>
        <translation>Ajouter une classe</translation>
    </message>
    <message>
        <source>Remove Band</source>
        <translation>Supprimer la classe</translation>
    </message>
    <message>
        <source>“%1” is not a whole score.</source>
        <translation>« %1 » n’est pas un score entier.</translation>
    </message>
</context>
<context>
    <name>ClinicWindow</name>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Identifier</source>
        <translation>Identifiant</translation>
    </message>
    <message>
        <source>Birth Date</source>
        <translation>Date de naissance</translation>
    </message>
    <message>
        <source>Examinations</source>
        <translation>Examens</translation>
    </message>
    <message>
        <source>First Exam</source>
        <translation>Premier examen</translation>
    </message>
    <message>
        <source>Last Exam</source>
        <translation>Dernier examen</translation>
    </message>
    <message>
        <source>Age at Last Exam</source>
        <translation>Âge au dernier examen</translation>
    </message>
    <message>
        <source>Last Total Score</source>
        <translation>Dernier score total</translation>
    </message>
    <message>
        <source>Change per Year</source>
        <translation>Évolution par an</translation>
    </message>
    <message>
        <source>Severity Band</source>
        <translation>Classe de gravité</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problème</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>mild</source>
        <translation>léger</translation>
    </message>
    <message>
        <source>moderate</source>
        <translation>modéré</translation>
    </message>
    <message>
        <source>severe</source>
        <translation>sévère</translation>
    </message>
    <message>
        <source>Every band needs a name.</source>
        <translation>Chaque classe doit avoir un nom.</translation>
    </message>
    <message>
        <source>The band “%1” ends below its start.</source>
        <translation>La classe « %1 » finit sous son début.</translation>
    </message>
    <message>
        <source>The bands “%1” and “%2” overlap.</source>
        <translation>Les classes « %1 » et « %2 » se chevauchent.</translation>
    </message>
    <message>
        <source>the folder cannot be read</source>
        <translation>le dossier ne peut pas être lu</translation>
    </message>
    <message>
        <source>cannot be opened: %1</source>
        <translation>ne peut pas être ouvert : %1</translation>
    </message>
    <message>
        <source>too large to be a document (%1 bytes)</source>
        <translation>trop grand pour être un document (%1 octets)</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>ne peut pas être lu : %1</translation>
    </message>
    <message>
        <source>holds no patient</source>
        <translation>ne contient aucun patient</translation>
    </message>
    <message>
        <source>not a readable document: %1</source>
        <translation>document illisible : %1</translation>
    </message>
    <message>
        <source>%1 and above</source>
        <translation>%1 et plus</translation>
    </message>
    <message>
        <source>below %1</source>
        <translation>moins de %1</translation>
    </message>
    <message>
        <source>any score</source>
        <translation>tout score</translation>
    </message>
    <message>
        <source>Severity bands: one centre&apos;s published convention</source>
        <translation>Classes de gravité : convention publiée d’un centre</translation>
    </message>
    <message>
        <source>Search identifiers, files, bands and problems</source>
        <translation>Rechercher identifiants, fichiers, classes et problèmes</translation>
    </message>
    <message>
        <source>Patients</source>
        <translation>Patients</translation>
    </message>
    <message>
        <source>Cohort Graph</source>
        <translation>Graphique de la cohorte</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Clinic – %1</source>
        <translation>Consultation – %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Export Graph…</source>
        <translation>Exporter le graphique…</translation>
    </message>
    <message>
        <source>Export for Research…</source>
        <translation>Exporter pour la recherche…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Édition</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Rechercher</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Présentation</translation>
    </message>
    <message>
        <source>Severity &amp;Bands</source>
        <translation>&amp;Classes de gravité</translation>
    </message>
    <message>
        <source>Edit Severity Bands…</source>
        <translation>Modifier les classes de gravité…</translation>
    </message>
    <message>
        <source>Looking for documents…</source>
        <translation>Recherche des documents…</translation>
    </message>
    <message>
        <source>Reading %1 documents…</source>
        <translation>Lecture de %1 documents…</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v sur %m</translation>
    </message>
    <message>
        <source>Some folders could not be read</source>
        <translation>Certains dossiers n’ont pas pu être lus</translation>
    </message>
    <message>
        <source>These folders could not be read, so their documents are not listed:
%1</source>
        <translation>Ces dossiers n’ont pas pu être lus, leurs documents ne sont donc pas listés :
%1</translation>
    </message>
    <message>
        <source>Documents: %1</source>
        <translation>Documents : %1</translation>
    </message>
    <message>
        <source>could not be read: %1 (see the Problem column)</source>
        <translation>illisibles : %1 (voir la colonne Problème)</translation>
    </message>
    <message>
        <source>reading was cancelled: the list is incomplete and not kept up to date</source>
        <translation>lecture annulée : la liste est incomplète et n’est pas tenue à jour</translation>
    </message>
    <message>
        <source>Cohort Score</source>
        <translation>Score de la cohorte</translation>
    </message>
    <message>
        <source>The cohort graph could not be exported.</source>
        <translation>Le graphique de la cohorte n’a pas pu être exporté.</translation>
    </message>
    <message>
        <source>The key file %1 cannot be used: %2</source>
        <translation>Le fichier de clé %1 ne peut pas être utilisé : %2</translation>
    </message>
    <message>
        <source>The research export was not made.</source>
        <translation>L’export pour la recherche n’a pas été fait.</translation>
    </message>
    <message>
        <source>Exporting for research…</source>
        <translation>Export pour la recherche…</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 n’a pas pu être écrit : %2</translation>
    </message>
    <message>
        <source>Examinations exported: %1, of %2 patients, to %3.</source>
        <translation>Examens exportés : %1, de %2 patients, dans %3.</translation>
    </message>
    <message>
        <source>A new key was made in %1. Keep it private, and use it again for exports that must join with this one.</source>
        <translation>Une nouvelle clé a été créée dans %1. Gardez-la secrète et réutilisez-la pour les exports qui doivent se joindre à celui-ci.</translation>
    </message>
    <message>
        <source>These documents could not be read and are not in the table:
%1</source>
        <translation>Ces documents n’ont pas pu être lus et ne sont pas dans la table :
%1</translation>
    </message>
    <message>
        <source>Export for Research</source>
        <translation>Exporter pour la recherche</translation>
    </message>
    <message>
        <source>Writes the examinations of every readable document as one CSV table. Identifiers become pseudonyms made with the secret key in the key file (a new key is made when the file does not exist); every date of a patient moves by the same number of days (up to a year either way), so ages and intervals stay exact. Notes are left out unless you keep them: they are free text and may name the patient or others. Ages, scores and the year of each date stay close to the real ones. Keep the key file private and apart from the table.</source>
        <translation>Écrit les examens de chaque document lisible dans une table CSV. Les identifiants deviennent des pseudonymes calculés avec la clé secrète du fichier de clé (une nouvelle clé est créée si le fichier n’existe pas) ; toutes les dates d’un patient sont décalées du même nombre de jours (jusqu’à un an dans un sens ou l’autre), de sorte que les âges et les intervalles restent exacts. Les notes sont omises, sauf si vous les gardez : ce sont des textes libres qui peuvent nommer le patient ou d’autres personnes. Les âges, les scores et l’année de chaque date restent proches des vrais. Gardez le fichier de clé secret et à l’écart de la table.</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Choisir…</translation>
    </message>
    <message>
        <source>Key file:</source>
        <translation>Fichier de clé :</translation>
    </message>
    <message>
        <source>Keep the notes</source>
        <translation>Garder les notes</translation>
    </message>
    <message>
        <source>Key File</source>
        <translation>Fichier de clé</translation>
    </message>
    <message>
        <source>Research.csv</source>
        <translation>Recherche.csv</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>Table CSV (*.csv)</translation>
    </message>
</context>
</TS>
