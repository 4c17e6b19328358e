<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>BRDocument</name>
    <message>
        <source>This examination holds a stored score that is not one of the points offered; it is shown and kept as stored.</source>
        <translation>Cet examen contient un score enregistré qui ne fait pas partie des points proposés ; il est affiché et conservé tel quel.</translation>
    </message>
    <message>
        <source>Contribution</source>
        <translation>Contribution</translation>
    </message>
    <message>
        <source>%ldy %ldm</source>
        <translation>%lda %ldm</translation>
    </message>
    <message>
        <source>Age (Years)</source>
        <translation>Âge (ans)</translation>
    </message>
    <message>
        <source>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</source>
        <translation>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</translation>
    </message>
    <message>
        <source>Identifier:&#x9;&#x9;</source>
        <translation>Identifiant :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Birth Date:&#x9;&#x9;</source>
        <translation>Naissance :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Exam Date:&#x9;&#x9;</source>
        <translation>Examen :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Age:&#x9;&#x9;&#x9;</source>
        <translation>Âge :&#x9;&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Notes:&#xd;</source>
        <translation>Notes :&#xd;</translation>
    </message>
    <message>
        <source>Air Trapping:&#x9;</source>
        <translation>Piégeage :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Linear Markings:&#x9;</source>
        <translation>Opacités lin. :&#x9;</translation>
    </message>
    <message>
        <source>Nodular Cystic:&#x9;</source>
        <translation>Nodulo-kyst. :&#x9;</translation>
    </message>
    <message>
        <source>Large Lesions:&#x9;</source>
        <translation>Lésions étend. :&#x9;</translation>
    </message>
    <message>
        <source>General Severity:&#x9;</source>
        <translation>Sévérité globale :&#x9;</translation>
    </message>
    <message>
        <source>Total Score:&#x9;&#x9;</source>
        <translation>Score total :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Stored value; not one of the points offered</source>
        <translation>Valeur enregistrée ; hors des points proposés</translation>
    </message>
    <message>
        <source>This is not a date.</source>
        <translation>Ce n’est pas une date.</translation>
    </message>
    <message>
        <source>The edit could not be stored.</source>
        <translation>La modification n’a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>The note could not be updated.</source>
        <translation>La note n’a pas pu être mise à jour.</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Rétablir %1</translation>
    </message>
    <message>
        <source>&amp;Redo Typing</source>
        <translation>&amp;Rétablir la saisie</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Annuler %1</translation>
    </message>
    <message>
        <source>&amp;Undo Typing</source>
        <translation>&amp;Annuler la saisie</translation>
    </message>
    <message>
        <source>Add Examination</source>
        <translation>Ajout d’examen</translation>
    </message>
    <message>
        <source>Change Air Trapping</source>
        <translation>Modification du piégeage aérique</translation>
    </message>
    <message>
        <source>Change Birth Date</source>
        <translation>Modification de la date de naissance</translation>
    </message>
    <message>
        <source>Change Exam Date</source>
        <translation>Modification de la date d’examen</translation>
    </message>
    <message>
        <source>Change General Severity</source>
        <translation>Modification de la gravité générale</translation>
    </message>
    <message>
        <source>Change Identifier</source>
        <translation>Modification de l’identifiant</translation>
    </message>
    <message>
        <source>Change Large Lesions</source>
        <translation>Modification des lésions étendues</translation>
    </message>
    <message>
        <source>Change Linear Markings</source>
        <translation>Modification des opacités linéaires</translation>
    </message>
    <message>
        <source>Change Nodular Cystic</source>
        <translation>Modification des lésions nodulaires kystiques</translation>
    </message>
    <message>
        <source>Close with Kept Date</source>
        <translation>Fermer avec la date conservée</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Co&amp;uper</translation>
    </message>
    <message>
        <source>Delete Examination</source>
        <translation>Suppression d’examen</translation>
    </message>
    <message>
        <source>Go Back to Editing</source>
        <translation>Revenir à la saisie</translation>
    </message>
    <message>
        <source>Go On with Kept Date</source>
        <translation>Continuer avec la date conservée</translation>
    </message>
    <message>
        <source>Note — %1</source>
        <translation>Note — %1</translation>
    </message>
    <message>
        <source>Save with Kept Date</source>
        <translation>Enregistrer avec la date conservée</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Tout sélectionner</translation>
    </message>
    <message>
        <source>Sort by Date</source>
        <translation>Tri par date</translation>
    </message>
    <message>
        <source>The %1 %2 is kept.</source>
        <translation>La %1 %2 est conservée.</translation>
    </message>
    <message>
        <source>The %1 stays empty.</source>
        <translation>La %1 reste vide.</translation>
    </message>
    <message>
        <source>The edit could not be carried out.</source>
        <translation>La modification n’a pas pu être effectuée.</translation>
    </message>
    <message>
        <source>This birth date lies in the future.</source>
        <translation>Cette date de naissance est dans le futur.</translation>
    </message>
    <message>
        <source>This exam date lies before the birth date.</source>
        <translation>Cette date d’examen précède la date de naissance.</translation>
    </message>
    <message>
        <source>This exam date lies in the future.</source>
        <translation>Cette date d’examen est dans le futur.</translation>
    </message>
    <message>
        <source>Typing in Note</source>
        <translation>Saisie dans la note</translation>
    </message>
    <message>
        <source>birth date</source>
        <translation>date de naissance</translation>
    </message>
    <message>
        <source>exam date</source>
        <translation>date d’examen</translation>
    </message>
    <message>
        <source>“%1” is not a date, so the %2 was not changed.</source>
        <translation>« %1 » n’est pas une date : la %2 n’a pas été modifiée.</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Rapport</translation>
    </message>
    <message>
        <source>The series report could not be exported.</source>
        <translation>Le rapport de la série n’a pas pu être exporté.</translation>
    </message>
    <message>
        <source>The folder “%1” could not be created.</source>
        <translation>Le dossier « %1 » n’a pas pu être créé.</translation>
    </message>
    <message>
        <source>“%1” could not be written: %2</source>
        <translation>« %1 » n’a pas pu être écrit : %2</translation>
    </message>
    <message>
        <source>The series report could not be printed.</source>
        <translation>Le rapport de la série n’a pas pu être imprimé.</translation>
    </message>
    <message>
        <source>&amp;Export Series Report…</source>
        <translation>Exporter le &amp;rapport de la série…</translation>
    </message>
    <message>
        <source>Print Series Repor&amp;t…</source>
        <translation>Imprimer le rappor&amp;t de la série…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Scoring Guide</source>
        <translation>Guide de &amp;cotation</translation>
    </message>
    <message>
        <source>&amp;About Pelion</source>
        <translation>À &amp;propos de Pelion</translation>
    </message>
    <message>
        <source>About Pelion</source>
        <translation>À propos de Pelion</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Pelion&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Chest radiograph scores of children with cystic fibrosis, after the method of %2.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Pelion&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Scores des radiographies thoraciques des enfants atteints de mucoviscidose, selon la méthode de %2.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>No overinflation.</source>
        <translation>Pas de distension.</translation>
    </message>
    <message>
        <source>Slight overinflation.</source>
        <translation>Distension très légère.</translation>
    </message>
    <message>
        <source>Mild overinflation.</source>
        <translation>Distension légère.</translation>
    </message>
    <message>
        <source>Moderate overinflation.</source>
        <translation>Distension modérée.</translation>
    </message>
    <message>
        <source>Marked overinflation: the most severe degree.</source>
        <translation>Distension marquée : le degré le plus sévère.</translation>
    </message>
    <message>
        <source>No bronchial line shadows.</source>
        <translation>Pas d’opacités linéaires bronchiques.</translation>
    </message>
    <message>
        <source>A few line shadows, slight.</source>
        <translation>Quelques opacités linéaires, très légères.</translation>
    </message>
    <message>
        <source>Line shadows, mild.</source>
        <translation>Opacités linéaires légères.</translation>
    </message>
    <message>
        <source>Line shadows, moderate.</source>
        <translation>Opacités linéaires modérées.</translation>
    </message>
    <message>
        <source>Line shadows throughout, the most severe degree.</source>
        <translation>Opacités linéaires diffuses, le degré le plus sévère.</translation>
    </message>
    <message>
        <source>No nodular or cystic shadows.</source>
        <translation>Pas d’opacités nodulaires ou kystiques.</translation>
    </message>
    <message>
        <source>A few small round shadows, slight.</source>
        <translation>Quelques petites opacités rondes, très légères.</translation>
    </message>
    <message>
        <source>Small round shadows, mild.</source>
        <translation>Petites opacités rondes, légères.</translation>
    </message>
    <message>
        <source>Small round shadows, moderate.</source>
        <translation>Petites opacités rondes, modérées.</translation>
    </message>
    <message>
        <source>Small round shadows throughout, the most severe degree.</source>
        <translation>Petites opacités rondes diffuses, le degré le plus sévère.</translation>
    </message>
    <message>
        <source>No atelectasis or consolidation.</source>
        <translation>Pas d’atélectasie ni de condensation.</translation>
    </message>
    <message>
        <source>Atelectasis or consolidation of one segment or lobe.</source>
        <translation>Atélectasie ou condensation d’un segment ou d’un lobe.</translation>
    </message>
    <message>
        <source>Atelectasis or consolidation of several segments or lobes.</source>
        <translation>Atélectasie ou condensation de plusieurs segments ou lobes.</translation>
    </message>
    <message>
        <source>A normal film.</source>
        <translation>Un cliché normal.</translation>
    </message>
    <message>
        <source>Changes of the least severity.</source>
        <translation>Anomalies de la moindre sévérité.</translation>
    </message>
    <message>
        <source>Mild changes overall.</source>
        <translation>Anomalies légères dans l’ensemble.</translation>
    </message>
    <message>
        <source>Moderate changes overall.</source>
        <translation>Anomalies modérées dans l’ensemble.</translation>
    </message>
    <message>
        <source>Severe changes overall.</source>
        <translation>Anomalies sévères dans l’ensemble.</translation>
    </message>
    <message>
        <source>The most severe changes, or complications such as an enlarged heart or a pneumothorax.</source>
        <translation>Les anomalies les plus sévères, ou des complications comme une cardiomégalie ou un pneumothorax.</translation>
    </message>
    <message>
        <source>Air Trapping</source>
        <translation>Piégeage aérique</translation>
    </message>
    <message>
        <source>Generalised overinflation of the lungs: a bowed sternum, a low flat diaphragm, a rounded upper back.</source>
        <translation>Distension pulmonaire généralisée : sternum bombé, diaphragme bas et plat, dos arrondi.</translation>
    </message>
    <message>
        <source>Linear Markings</source>
        <translation>Opacités linéaires</translation>
    </message>
    <message>
        <source>Line shadows from thickened bronchi: parallel lines, sometimes branching, or rings seen end-on.</source>
        <translation>Opacités linéaires des bronches épaissies : lignes parallèles, parfois ramifiées, ou anneaux vus en coupe.</translation>
    </message>
    <message>
        <source>Nodular Cystic</source>
        <translation>Lésions nodulo-kystiques</translation>
    </message>
    <message>
        <source>Many separate small round shadows, half a centimetre across or more, dense or with lucent centres; not irregular merging shadows.</source>
        <translation>Nombreuses petites opacités rondes distinctes, d’un demi-centimètre ou plus, denses ou à centre clair ; pas d’opacités irrégulières confluentes.</translation>
    </message>
    <message>
        <source>Large Lesions</source>
        <translation>Lésions étendues</translation>
    </message>
    <message>
        <source>Segmental or lobar atelectasis or consolidation, acute pneumonia included.</source>
        <translation>Atélectasie ou condensation segmentaire ou lobaire, pneumonie aiguë comprise.</translation>
    </message>
    <message>
        <source>General Severity</source>
        <translation>Sévérité globale</translation>
    </message>
    <message>
        <source>The overall impression of how severe the changes on the film are.</source>
        <translation>L’impression d’ensemble de la sévérité des anomalies du cliché.</translation>
    </message>
    <message>
        <source>Scoring Guide</source>
        <translation>Guide de cotation</translation>
    </message>
    <message>
        <source>Each category's points are taken off 25 to give the total score: 25 is a normal film, lower scores are more severe.</source>
        <translation>Les points de chaque catégorie sont retirés de 25 pour donner le score total : 25 est un cliché normal, un score plus bas est plus sévère.</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Signification</translation>
    </message>
    <message>
        <source>Exam Date</source>
        <translation>Date d’examen</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Identifier: %1</source>
        <translation>Identifiant : %1</translation>
    </message>
    <message>
        <source>Birth Date: %1</source>
        <translation>Date de naissance : %1</translation>
    </message>
    <message>
        <source>The graph could not be drawn.</source>
        <translation>Le graphique n’a pas pu être dessiné.</translation>
    </message>
    <message>
        <source>The report could not be started.</source>
        <translation>Le rapport n’a pas pu être commencé.</translation>
    </message>
    <message>
        <source>No examinations.</source>
        <translation>Aucun examen.</translation>
    </message>
    <message>
        <source>The report could not be finished.</source>
        <translation>Le rapport n’a pas pu être terminé.</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Âge</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Examinations</source>
        <translation>Examens</translation>
    </message>
    <message>
        <source>The examination could not be chosen.</source>
        <translation>L’examen n’a pas pu être choisi.</translation>
    </message>
    <message>
        <source>%1 is not one of the points offered.</source>
        <translation>%1 ne fait pas partie des points proposés.</translation>
    </message>
    <message>
        <source>Export Ta&amp;ble…</source>
        <translation>Exporter le ta&amp;bleau…</translation>
    </message>
    <message>
        <source>The table could not be exported.</source>
        <translation>Le tableau n’a pas pu être exporté.</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Tableau</translation>
    </message>
</context>
<context>
    <name>MyDocument</name>
    <message>
        <source>Identifier</source>
        <translation>Identifiant</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Date de naissance</translation>
    </message>
    <message>
        <source>Exam date</source>
        <translation>Date d’examen</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Âge</translation>
    </message>
    <message>
        <source>Air trapping</source>
        <translation>Piégeage aérique</translation>
    </message>
    <message>
        <source>Linear markings</source>
        <translation>Opacités linéaires</translation>
    </message>
    <message>
        <source>Nodular cystic</source>
        <translation>Lésions nodulo-kystiques</translation>
    </message>
    <message>
        <source>Large lesions</source>
        <translation>Lésions étendues</translation>
    </message>
    <message>
        <source>General severity</source>
        <translation>Sévérité globale</translation>
    </message>
    <message>
        <source>Total score</source>
        <translation>Score total</translation>
    </message>
</context>
<context>
    <name>NoteWindow</name>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>DocumentController</name>
    <message>
        <source>The application has no document type for this file.</source>
        <translation>L’application ne connaît aucun type de document pour ce fichier.</translation>
    </message>
    <message>
        <source>An unexpected internal error occurred.</source>
        <translation>Une erreur interne inattendue s’est produite.</translation>
    </message>
    <message>
        <source>The window of the document %1 could not be set up.</source>
        <translation>La fenêtre du document %1 n’a pas pu être préparée.</translation>
    </message>
    <message>
        <source>%1 is not a %2 document, or it is damaged.</source>
        <translation>%1 n’est pas un document %2, ou il est endommagé.</translation>
    </message>
    <message>
        <source>The document %1 could not be opened.</source>
        <translation>Le document %1 n’a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>The document %1 could not be saved as %2.</source>
        <translation>Le document %1 n’a pas pu être enregistré sous %2.</translation>
    </message>
    <message>
        <source>The file is open in another window. Close that window first, or save under another name.</source>
        <translation>Le fichier est ouvert dans une autre fenêtre. Fermez d’abord cette fenêtre, ou enregistrez sous un autre nom.</translation>
    </message>
    <message>
        <source>The document %1 could not be reverted.</source>
        <translation>Le document %1 n’a pas pu revenir à la version enregistrée.</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Nouveau</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Ouvrir…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>Ouvrir &amp;un document récent</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Enregistrer &amp;sous…</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved</source>
        <translation>Re&amp;venir à la version enregistrée</translation>
    </message>
    <message>
        <source>Clear Menu</source>
        <translation>Effacer le menu</translation>
    </message>
    <message>
        <source>The document could not be created.</source>
        <translation>Le document n’a pas pu être créé.</translation>
    </message>
    <message>
        <source>Do you want to save the changes you made in the document %1?</source>
        <translation>Voulez-vous enregistrer les modifications apportées au document %1 ?</translation>
    </message>
    <message>
        <source>Your changes will be lost if you don’t save them.</source>
        <translation>Vos modifications seront perdues si vous ne les enregistrez pas.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Don’t Save</source>
        <translation>Ne pas enregistrer</translation>
    </message>
    <message>
        <source>Do you want to revert to the most recently saved version of the document %1?</source>
        <translation>Voulez-vous revenir à la dernière version enregistrée du document %1 ?</translation>
    </message>
    <message>
        <source>Your current changes will be lost.</source>
        <translation>Vos modifications actuelles seront perdues.</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Revenir</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>The file of the document %1 was changed by another program since you opened or last saved it.</source>
        <translation>Le fichier du document %1 a été modifié par un autre programme depuis que vous l’avez ouvert ou enregistré.</translation>
    </message>
    <message>
        <source>Saving now replaces the changes made to %1. Save the document under another name to keep both versions.</source>
        <translation>Enregistrer maintenant remplace les modifications apportées à %1. Enregistrez le document sous un autre nom pour garder les deux versions.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Enregistrer sous…</translation>
    </message>
    <message>
        <source>The file of the document %1 was changed by another program.</source>
        <translation>Le fichier du document %1 a été modifié par un autre programme.</translation>
    </message>
    <message>
        <source>Do you want to reload it from %1?</source>
        <translation>Voulez-vous le recharger depuis %1 ?</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recharger</translation>
    </message>
    <message>
        <source>Keep This Version</source>
        <translation>Garder cette version</translation>
    </message>
    <message>
        <source>The document %1 could not be reloaded.</source>
        <translation>Le document %1 n’a pas pu être rechargé.</translation>
    </message>
    <message>
        <source>Unsaved changes to %1 were kept when the application last ended unexpectedly.</source>
        <translation>Des modifications non enregistrées de %1 ont été conservées lors de la dernière fin inattendue de l’application.</translation>
    </message>
    <message>
        <source>%1, never saved</source>
        <translation>%1, jamais enregistré</translation>
    </message>
    <message>
        <source>Identifier: %1
File: %2
Kept at: %3

Restore opens them as an unsaved document; Discard deletes them.</source>
        <translation>Identifiant : %1
Fichier : %2
Conservées le : %3

Restaurer les ouvre dans un document non enregistré ; Supprimer les efface.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Decide Later</source>
        <translation>Décider plus tard</translation>
    </message>
    <message>
        <source>The recovered changes to %1 could not be opened.</source>
        <translation>Les modifications récupérées de %1 n’ont pas pu être ouvertes.</translation>
    </message>
    <message>
        <source>The file is open in another window. Close that window first, then restore.</source>
        <translation>Le fichier est ouvert dans une autre fenêtre. Fermez d’abord cette fenêtre, puis restaurez.</translation>
    </message>
    <message>
        <source>The recovery copy could not be written: %1</source>
        <translation>La copie de récupération n’a pas pu être écrite : %1</translation>
    </message>
</context>
<context>
    <name>RecoveryStore</name>
    <message>
        <source>The folder %1 could not be created.</source>
        <translation>Le dossier %1 n’a pas pu être créé.</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>Untitled</source>
        <translation>Sans titre</translation>
    </message>
</context>
<context>
    <name>LoomworkDocument</name>
    <message>
        <source>&amp;Add Examination</source>
        <translation>&amp;Ajouter un examen</translation>
    </message>
    <message>
        <source>&amp;Delete Examination</source>
        <translation>&amp;Supprimer l’examen</translation>
    </message>
    <message>
        <source>&amp;Previous Examination</source>
        <translation>Examen &amp;précédent</translation>
    </message>
    <message>
        <source>Ne&amp;xt Examination</source>
        <translation>Examen sui&amp;vant</translation>
    </message>
    <message>
        <source>Show &amp;Note</source>
        <translation>Afficher la &amp;note</translation>
    </message>
    <message>
        <source>&amp;Sort by Date</source>
        <translation>&amp;Trier par date</translation>
    </message>
    <message>
        <source>&amp;Export…</source>
        <translation>&amp;Exporter…</translation>
    </message>
    <message>
        <source>Export &amp;Both Graphs</source>
        <translation>Exporter les &amp;deux graphiques</translation>
    </message>
    <message>
        <source>%1 failed.</source>
        <translation>%1 a échoué.</translation>
    </message>
    <message>
        <source>E&amp;xamination</source>
        <translation>E&amp;xamen</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Sans titre</translation>
    </message>
</context>
<context>
    <name>LoomworkExport</name>
    <message>
        <source>The graph could not be exported.</source>
        <translation>Le graphique n’a pas pu être exporté.</translation>
    </message>
    <message>
        <source>The window shows no graph to export.</source>
        <translation>La fenêtre n’affiche aucun graphique à exporter.</translation>
    </message>
    <message>
        <source>The folder “%1” holds too many exports named “%2”.</source>
        <translation>Le dossier « %1 » contient trop d’exports nommés « %2 ».</translation>
    </message>
    <message>
        <source>Written for this document: %1.</source>
        <translation>Écrits pour ce document : %1.</translation>
    </message>
    <message>
        <source>The graph could not be printed.</source>
        <translation>Le graphique n’a pas pu être imprimé.</translation>
    </message>
    <message>
        <source>The window shows no graph to print.</source>
        <translation>La fenêtre n’affiche aucun graphique à imprimer.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Sans titre</translation>
    </message>
    <message>
        <source>Print Previe&amp;w…</source>
        <translation>&amp;Aperçu avant impression…</translation>
    </message>
    <message>
        <source>&amp;Print…</source>
        <translation>&amp;Imprimer…</translation>
    </message>
    <message>
        <source>The page shows nothing to export.</source>
        <translation>La page n’affiche rien à exporter.</translation>
    </message>
    <message>
        <source>“%1” was written.</source>
        <translation>« %1 » a été écrit.</translation>
    </message>
    <message>
        <source>The page shows nothing to print.</source>
        <translation>La page n’affiche rien à imprimer.</translation>
    </message>
</context>
<context>
    <name>LoomworkExportUserInterface</name>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>Document PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Export Table</source>
        <translation>Exporter le tableau</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>Tableau CSV (*.csv)</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation>%1 existe déjà. Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>%1 already exist. Do you want to replace them?</source>
        <translation>%1 existent déjà. Voulez-vous les remplacer ?</translation>
    </message>
</context>
</TS>
