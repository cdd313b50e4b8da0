<?php
// The page the built-in server shows for the default project, before a
// project of your own is set up (File > New Project).
header('Content-Type: text/html; charset=UTF-8');
$version = htmlspecialchars(PHP_VERSION, ENT_QUOTES, 'UTF-8');
$root = htmlspecialchars(__DIR__, ENT_QUOTES, 'UTF-8');
?>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<title>Vantora: the default project</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 40em; color: #222; }
code { background: #f2f2f2; padding: 0 .2em; }
</style>
</head>
<body>
<h1>The built-in server is running</h1>
<p>This page comes from the default project's folder, <code><?= $root ?></code>, run by PHP <?= $version ?>.</p>
<p>To preview your own site, create a project (File &gt; New Project) and point its document root at the
folder that holds it; pages you open from there are then previewed through this server.</p>
</body>
</html>
